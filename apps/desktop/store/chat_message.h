// One stored entry of a conversation (`ChatMessage`) with its file part
// (`Attachment`), as sealed JSON in the messages table under "msg:{id}".
#pragma once

#include "apps/desktop/store/store.h"
#include "proto/file_ref.h"
#include "proto/file_ref_json.h"
#include "proto/json_codec.h"
#include "base/result.h"
#include "proto/text_extra.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumbrio::store {

// The sealed file of a message, a contact's photo or a story's media.
struct Attachment {
  proto::FileRef r;
  bool local = false;  // the sealed file is in the profile's files folder

  friend bool operator==(const Attachment&, const Attachment&) = default;
};

// Receipt levels of an own group message, per recipient.
inline constexpr std::uint8_t RECEIPT_NONE = 0;
inline constexpr std::uint8_t RECEIPT_DELIVERED = 1;
inline constexpr std::uint8_t RECEIPT_READ = 2;

struct ChatMessage {
  std::string id;
  std::string conv;  // peer user id, group id, or the user's own id
  bool from_me = false;
  std::string body;  // for kind "system": the system event's JSON text
  std::int64_t ts = 0;
  std::string status;  // "sending", "sent", "delivered", "read", "failed", "received"
  std::string kind = "text";  // "text", "file", "pack", "call", "system"
  std::optional<Attachment> file;
  std::optional<proto::Reply> reply;
  bool edited = false;
  bool deleted = false;  // deleted for everyone
  std::map<std::string, std::string> reactions;  // user id -> reaction
  std::optional<std::string> sender;     // author of a group message from another member
  std::optional<std::string> deleted_by;
  std::map<std::string, std::uint8_t> receipts;  // recipient -> RECEIPT_* level
  std::optional<std::int64_t> expires_at;
  bool once = false;  // view-once media
  bool opened = false;
  std::optional<std::string> ch;  // group channel; absent: the main channel
  std::optional<proto::TextExtra> x;
  std::map<std::string, std::vector<std::uint8_t>> votes;  // voter -> chosen option indexes
  bool poll_closed = false;

  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

// The message's JSON sealed under the store's data key and `associated_data`
// ("msg:{id}").
Result<std::vector<std::uint8_t>> seal_message_record(const Store& store, std::string_view associated_data,
                                                      const ChatMessage& message);

// Opens a sealed row value and reads it as a ChatMessage.
Result<ChatMessage> open_message_record(const Store& store, std::string_view associated_data,
                                        std::span<const std::uint8_t> sealed);

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::Attachment> {
  using A = store::Attachment;
  static constexpr std::string_view name = "Attachment";
  static constexpr auto fields = std::tuple{field("r", &A::r), field("local", &A::local, defaulted)};
};

template <>
struct Record<store::ChatMessage> {
  using M = store::ChatMessage;
  static constexpr std::string_view name = "ChatMessage";
  static constexpr auto fields = std::tuple{
      field("id", &M::id),
      field("conv", &M::conv),
      field("fromMe", &M::from_me),
      field("body", &M::body),
      field("ts", &M::ts),
      field("status", &M::status),
      field("kind", &M::kind, defaulted),
      field("file", &M::file, omit_empty),
      field("reply", &M::reply, omit_empty),
      field("edited", &M::edited, defaulted),
      field("deleted", &M::deleted, defaulted),
      field("reactions", &M::reactions, defaulted),
      field("sender", &M::sender, omit_empty),
      field("deletedBy", &M::deleted_by, omit_empty),
      field("receipts", &M::receipts, defaulted),
      field("expiresAt", &M::expires_at, omit_empty),
      field("once", &M::once, defaulted),
      field("opened", &M::opened, defaulted),
      field("ch", &M::ch, omit_empty),
      field("x", &M::x, omit_empty),
      field("votes", &M::votes, defaulted | omit_empty),
      field("pollClosed", &M::poll_closed, defaulted),
  };
};

}  // namespace lumbrio::proto::json
