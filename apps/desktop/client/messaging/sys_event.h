// The body of a local "system" message (`SysEvent`): a group change, a
// disappearing-timer change or a peer's refusal, and its chat-list line.
#pragma once

#include "proto/json_codec.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// Members after `by` may be left out of a designated initializer.
struct SysEvent {
  std::string t;   // the kind: "created", "added", "timer", ...
  std::string by;  // who made the change (the peer, for a timer change or refusal that arrived)
  std::vector<std::string> users = {};  // whom it concerns
  std::optional<std::string> name = {};  // new group name, pinned text, or the refusing rule
  std::optional<bool> send = {};  // only-admins-send after a settings change
  std::optional<bool> edit = {};  // only-admins-edit after a settings change
  std::optional<std::uint32_t> secs = {};  // the timer; 0 off
  std::optional<std::int64_t> until = {};  // end of a member's mute, Unix ms

  std::string serialize() const;
  // A stored body; an object or an array of the eight values in order.
  static std::optional<SysEvent> parse(std::string_view body);

  friend bool operator==(const SysEvent&, const SysEvent&) = default;
};

// The label of a user id in texts (user_label, or a stand-in in tests).
using LabelOf = std::function<std::string(std::string_view user_id)>;

// The chat-list line of an event as seen by the user `me` (empty without an
// account); empty for a kind without a text.
std::string sys_event_text(const SysEvent& event, std::string_view me, const LabelOf& label, bool english);

// The line of a stored body in the language chosen now; empty when the body
// is no event. Blocking (labels read contacts).
std::string sys_event_text(Client& client, std::string_view body);

// The settings line: "only admins can {phrase}" when true, "everyone can {phrase}" when false.
std::string group_setting_text_tr(bool only_admins, std::string_view phrase);
std::string group_setting_text_en(bool only_admins, std::string_view phrase);

}  // namespace lumbrio::client::messaging

namespace lumbrio::proto::json {

template <>
struct Record<client::messaging::SysEvent> {
  using E = client::messaging::SysEvent;
  static constexpr std::string_view name = "SysEvent";
  static constexpr auto fields = std::tuple{
      field("t", &E::t),
      field("by", &E::by),
      field("users", &E::users, defaulted | null_default | omit_empty),
      field("name", &E::name, omit_empty),
      field("send", &E::send, omit_empty),
      field("edit", &E::edit, omit_empty),
      field("secs", &E::secs, omit_empty),
      field("until", &E::until, omit_empty),
  };
};

}  // namespace lumbrio::proto::json
