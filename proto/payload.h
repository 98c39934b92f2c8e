// The end-to-end content one device sends another inside an Olm message: 21 kinds,
// tagged by "k". The kinds' order is fixed; other parts index tables by it.
#pragma once

#include "proto/call_signal.h"
#include "proto/file_ref_json.h"
#include "proto/group_json.h"
#include "proto/json_codec.h"
#include "proto/sticker_pack.h"
#include "proto/text_extra.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumbrio::proto {

// "to" is the conversation as the sender sees it: a group id, else the peer's user id.
namespace payload {
// A chat message. `id` is the message's own id, whereas in kinds such as Edit or React the same
// name points at an earlier message.
struct Text {
  std::string id;
  std::string to;
  std::string body;
  std::int64_t ts = 0;
  std::optional<Reply> reply;
  // An absent value and an engaged 0 are different states: == tells them apart, and code must test
  // has_value() rather than the number.
  std::optional<std::uint32_t> ttl;  // seconds; 0 is kept and sent
  std::optional<std::string> ch;     // the group channel
  std::optional<TextExtra> x;
  friend bool operator==(const Text&, const Text&) = default;
};
// A vote names the poll only through the message that carries it; the voter is not a field and has
// to be known from outside the payload.
struct Vote {
  std::string to;
  std::string id;  // the message carrying the poll
  // Each entry fits 0 to 255. The type does not rule out repeats or an empty list, and == is
  // sensitive to order: {1, 2} differs from {2, 1}.
  std::vector<std::uint8_t> choices;
  bool close = false;  // the poll's creator closes it
  friend bool operator==(const Vote&, const Vote&) = default;
};
// Sets the timer for a conversation, whereas `ttl` in Text and File belongs to one message. `secs`
// is a plain number, so off is an explicit 0 and there is no absent state.
struct Timer {
  std::string to;
  std::uint32_t secs = 0;  // 0 switches disappearing messages off
  friend bool operator==(const Timer&, const Timer&) = default;
};
struct Opened {  // a view-once message was opened
  std::string to;
  std::string id;
  friend bool operator==(const Opened&, const Opened&) = default;
};
// Has no `to`, as a story belongs to no conversation. `file` and `text` are both optional and
// nothing in the type ties them together, so code that reads a story must handle either, both or
// neither.
struct Story {
  std::string id;
  std::optional<FileRef> file;
  std::optional<std::string> text;
  std::optional<std::string> bg;  // "#rrggbb" of a text story
  std::optional<std::string> caption;
  std::int64_t ts = 0;
  friend bool operator==(const Story&, const Story&) = default;
};
// `id` is the story's; the viewer is not named in the payload.
struct StoryView {
  std::string id;
  friend bool operator==(const StoryView&, const StoryView&) = default;
};
// Takes a list, so one payload can withdraw several stories. Unlike Delete it has no `to`.
struct StoryDelete {
  std::vector<std::string> ids;
  friend bool operator==(const StoryDelete&, const StoryDelete&) = default;
};
struct Delete {  // deleted for everyone
  std::string to;
  std::vector<std::string> ids;
  friend bool operator==(const Delete&, const Delete&) = default;
};
// Only the body can be replaced: the reply, timer, channel and extras of a Text have no
// counterpart here, nor is there a time of the edit.
struct Edit {
  std::string to;
  std::string id;
  std::string body;
  friend bool operator==(const Edit&, const Edit&) = default;
};
struct React {
  std::string to;
  std::string id;
  // An empty string is not the same as an absent value; only the absent one is the withdrawal.
  std::optional<std::string> emoji;  // absent withdraws the sender's reaction
  friend bool operator==(const React&, const React&) = default;
};
// There is no field to say that typing has stopped. Leaving `to` out marks a one-to-one chat,
// whereas other kinds put the peer's user id there.
struct Typing {
  std::optional<std::string> to;  // the group; absent in a one-to-one chat
  friend bool operator==(const Typing&, const Typing&) = default;
};
// Since the state is complete, it stands in for the earlier one as a whole; a member missing from
// it must not be read as "unchanged".
struct GroupUpdate {
  GroupState state;  // the complete new state
  friend bool operator==(const GroupUpdate&, const GroupUpdate&) = default;
};
struct ClearChat {
  std::string to;
  // With until = 1000, a message stamped 1000 is covered and one stamped 1001 is not, so messages
  // that arrive later survive the clearing.
  std::int64_t until = 0;  // inclusive
  bool remove = false;     // also take the chat off the list
  friend bool operator==(const ClearChat&, const ClearChat&) = default;
};
// Only the name is always present. An absent `about` and an empty one are distinct values, and ==
// treats them so.
struct Profile {
  std::string name;
  std::optional<std::string> about;
  std::optional<FileRef> avatar;
  std::optional<std::string> presence;  // the sender's presence token
  friend bool operator==(const Profile&, const Profile&) = default;
};
// The one flag covers the whole list, so delivered and read messages need separate receipts.
struct Receipt {
  std::vector<std::string> ids;
  bool read = false;  // false: delivered
  friend bool operator==(const Receipt&, const Receipt&) = default;
};
// Stands as a message of its own, with id, conversation and time like Text, but without a timer or
// a channel.
struct Pack {  // a message sharing a sticker pack
  std::string id;
  std::string to;
  std::int64_t ts = 0;
  StickerPackRef pack;
  friend bool operator==(const Pack&, const Pack&) = default;
};
// The kind alone is the message. With no members, any two values compare equal.
struct SessionReset {  // "resend what I could not decrypt"
  friend bool operator==(const SessionReset&, const SessionReset&) = default;
};
// The call id sits outside the signal, so a signal can be matched to its call without looking
// inside it.
struct Call {
  std::string call_id;
  CallSignal signal;
  friend bool operator==(const Call&, const Call&) = default;
};
// `file` is required here, while in Story it is optional. As in Text, an absent `ttl` differs from
// 0.
struct File {
  std::string id;
  std::string to;
  FileRef file;
  std::optional<std::string> caption;
  std::int64_t ts = 0;
  std::optional<std::uint32_t> ttl;  // seconds; 0 is kept and sent
  bool once = false;                 // view once
  std::optional<std::string> ch;
  friend bool operator==(const File&, const File&) = default;
};
// `kind` is a plain string, so the type itself does not limit it to the two words; code that
// branches on it needs a path for other values.
struct Refused {  // the recipient's privacy rules refused something
  std::vector<std::string> ids;
  std::string kind;  // "messages" or "groups"
  std::optional<std::string> group;
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct JoinRequest {
  std::string group;
  std::string token;  // the group's invite token
  friend bool operator==(const JoinRequest&, const JoinRequest&) = default;
};
}  // namespace payload

using Payload = std::variant<payload::Text, payload::Vote, payload::Timer, payload::Opened, payload::Story,
                             payload::StoryView, payload::StoryDelete, payload::Delete, payload::Edit, payload::React,
                             payload::Typing, payload::GroupUpdate, payload::ClearChat, payload::Profile,
                             payload::Receipt, payload::Pack, payload::SessionReset, payload::Call, payload::File,
                             payload::Refused, payload::JoinRequest>;

// Position of the kind in the declared order, 0 to 20.
inline std::size_t kind_index(const Payload& p) noexcept { return p.index(); }

}  // namespace lumbrio::proto

namespace lumbrio::proto::json {

// Ties the struct to its JSON form: `variant` is the word stored under the tag, and each field
// pairs a JSON name with a member. Peers see these strings, so renaming a C++ member is harmless
// but changing a string breaks the exchange. A member added to the struct without an entry here
// takes part in == yet is not carried.
template <>
struct Record<payload::Text> {
  static constexpr std::string_view name = "Payload::Text";
  static constexpr std::string_view variant = "text";
  static constexpr auto fields = std::tuple{
      field("id", &payload::Text::id),
      field("to", &payload::Text::to),
      field("body", &payload::Text::body),
      field("ts", &payload::Text::ts),
      field("reply", &payload::Text::reply, omit_empty),
      field("ttl", &payload::Text::ttl, omit_empty),
      field("ch", &payload::Text::ch, omit_empty),
      field("x", &payload::Text::x, omit_empty),
  };
};

// `close` has both flags, so an ordinary vote need not mention it; the false in the struct is the
// value that then applies.
template <>
struct Record<payload::Vote> {
  static constexpr std::string_view name = "Payload::Vote";
  static constexpr std::string_view variant = "vote";
  static constexpr auto fields = std::tuple{
      field("to", &payload::Vote::to),
      field("id", &payload::Vote::id),
      field("choices", &payload::Vote::choices),
      field("close", &payload::Vote::close, defaulted | omit_empty),
  };
};

template <>
struct Record<payload::Timer> {
  static constexpr std::string_view name = "Payload::Timer";
  static constexpr std::string_view variant = "timer";
  static constexpr auto fields = std::tuple{field("to", &payload::Timer::to), field("secs", &payload::Timer::secs)};
};

template <>
struct Record<payload::Opened> {
  static constexpr std::string_view name = "Payload::Opened";
  static constexpr std::string_view variant = "opened";
  static constexpr auto fields = std::tuple{field("to", &payload::Opened::to), field("id", &payload::Opened::id)};
};

// The four optional fields are left out when absent, so a plain text story carries no null for its
// file or caption.
template <>
struct Record<payload::Story> {
  static constexpr std::string_view name = "Payload::Story";
  static constexpr std::string_view variant = "story";
  static constexpr auto fields = std::tuple{
      field("id", &payload::Story::id),
      field("file", &payload::Story::file, omit_empty),
      field("text", &payload::Story::text, omit_empty),
      field("bg", &payload::Story::bg, omit_empty),
      field("caption", &payload::Story::caption, omit_empty),
      field("ts", &payload::Story::ts),
  };
};

template <>
struct Record<payload::StoryView> {
  static constexpr std::string_view name = "Payload::StoryView";
  static constexpr std::string_view variant = "story_view";
  static constexpr auto fields = std::tuple{field("id", &payload::StoryView::id)};
};

template <>
struct Record<payload::StoryDelete> {
  static constexpr std::string_view name = "Payload::StoryDelete";
  static constexpr std::string_view variant = "story_delete";
  static constexpr auto fields = std::tuple{field("ids", &payload::StoryDelete::ids)};
};

template <>
struct Record<payload::Delete> {
  static constexpr std::string_view name = "Payload::Delete";
  static constexpr std::string_view variant = "delete";
  static constexpr auto fields = std::tuple{field("to", &payload::Delete::to), field("ids", &payload::Delete::ids)};
};

template <>
struct Record<payload::Edit> {
  static constexpr std::string_view name = "Payload::Edit";
  static constexpr std::string_view variant = "edit";
  static constexpr auto fields = std::tuple{
      field("to", &payload::Edit::to),
      field("id", &payload::Edit::id),
      field("body", &payload::Edit::body),
  };
};

template <>
struct Record<payload::React> {
  static constexpr std::string_view name = "Payload::React";
  static constexpr std::string_view variant = "react";
  // "emoji" is written as null when absent: peers read null as a withdrawn reaction.
  static constexpr auto fields = std::tuple{
      field("to", &payload::React::to),
      field("id", &payload::React::id),
      field("emoji", &payload::React::emoji),
  };
};

// In a one-to-one chat the only field is left out, and just the tag remains.
template <>
struct Record<payload::Typing> {
  static constexpr std::string_view name = "Payload::Typing";
  static constexpr std::string_view variant = "typing";
  static constexpr auto fields = std::tuple{field("to", &payload::Typing::to, omit_empty)};
};

template <>
struct Record<payload::GroupUpdate> {
  static constexpr std::string_view name = "Payload::GroupUpdate";
  static constexpr std::string_view variant = "group_update";
  static constexpr auto fields = std::tuple{field("state", &payload::GroupUpdate::state)};
};

// No field has omit_empty, so `remove` is written even when false, unlike `close` of Vote and
// `once` of File.
template <>
struct Record<payload::ClearChat> {
  static constexpr std::string_view name = "Payload::ClearChat";
  static constexpr std::string_view variant = "clear_chat";
  static constexpr auto fields = std::tuple{
      field("to", &payload::ClearChat::to),
      field("until", &payload::ClearChat::until),
      field("remove", &payload::ClearChat::remove),
  };
};

template <>
struct Record<payload::Profile> {
  static constexpr std::string_view name = "Payload::Profile";
  static constexpr std::string_view variant = "profile";
  static constexpr auto fields = std::tuple{
      field("name", &payload::Profile::name),
      field("about", &payload::Profile::about, omit_empty),
      field("avatar", &payload::Profile::avatar, omit_empty),
      field("presence", &payload::Profile::presence, omit_empty),
  };
};

// Neither field has a flag: `read` is written for a delivered receipt too, as false.
template <>
struct Record<payload::Receipt> {
  static constexpr std::string_view name = "Payload::Receipt";
  static constexpr std::string_view variant = "receipt";
  static constexpr auto fields =
      std::tuple{field("ids", &payload::Receipt::ids), field("read", &payload::Receipt::read)};
};

template <>
struct Record<payload::Pack> {
  static constexpr std::string_view name = "Payload::Pack";
  static constexpr std::string_view variant = "pack";
  static constexpr auto fields = std::tuple{
      field("id", &payload::Pack::id),
      field("to", &payload::Pack::to),
      field("ts", &payload::Pack::ts),
      field("pack", &payload::Pack::pack),
  };
};

// The empty table is still needed: it supplies the word for the tag, which is all this kind has to
// say.
template <>
struct Record<payload::SessionReset> {
  static constexpr std::string_view name = "Payload::SessionReset";
  static constexpr std::string_view variant = "session_reset";
  static constexpr auto fields = std::tuple{};
};

template <>
struct Record<payload::Call> {
  static constexpr std::string_view name = "Payload::Call";
  static constexpr std::string_view variant = "call";
  static constexpr auto fields =
      std::tuple{field("call_id", &payload::Call::call_id), field("signal", &payload::Call::signal)};
};

// `caption`, `ttl` and `ch` vanish when absent, but a `ttl` of 0 is an engaged optional and is
// written.
template <>
struct Record<payload::File> {
  static constexpr std::string_view name = "Payload::File";
  static constexpr std::string_view variant = "file";
  static constexpr auto fields = std::tuple{
      field("id", &payload::File::id),
      field("to", &payload::File::to),
      field("file", &payload::File::file),
      field("caption", &payload::File::caption, omit_empty),
      field("ts", &payload::File::ts),
      field("ttl", &payload::File::ttl, omit_empty),
      field("once", &payload::File::once, defaulted | omit_empty),
      field("ch", &payload::File::ch, omit_empty),
  };
};

// `ids` is defaulted but lacks omit_empty, so an empty list is still written. The field "kind" is
// unrelated to the tag "k"; it says what was refused.
template <>
struct Record<payload::Refused> {
  static constexpr std::string_view name = "Payload::Refused";
  static constexpr std::string_view variant = "refused";
  static constexpr auto fields = std::tuple{
      field("ids", &payload::Refused::ids, defaulted),
      field("kind", &payload::Refused::kind),
      field("group", &payload::Refused::group, omit_empty),
  };
};

template <>
struct Record<payload::JoinRequest> {
  static constexpr std::string_view name = "Payload::JoinRequest";
  static constexpr std::string_view variant = "join_request";
  static constexpr auto fields =
      std::tuple{field("group", &payload::JoinRequest::group), field("token", &payload::JoinRequest::token)};
};

// Joins the tables above into one type: the tag holds the `variant` word of the active
// alternative, so "vote" under "k" stands for payload::Vote, index 1. The words must stay
// distinct, and each alternative of Payload needs its Record. A new kind belongs at the end of the
// variant, where it leaves the indexes 0 to 20 as they are.
template <>
struct Tagged<Payload> {
  static constexpr std::string_view name = "Payload";
  // No table above uses "k" as a field name, and a new field must not either, or it would clash
  // with the tag.
  static constexpr std::string_view tag = "k";
};

}  // namespace lumbrio::proto::json
