// The record of one conversation (`Contact`), one-to-one or group, with the
// group part (`GroupInfo`) and its pending join requests (`JoinReq`). A contact
// is written with all its keys; on reading, every key may be missing.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "proto/group.h"
#include "proto/group_json.h"
#include "proto/json_codec.h"
#include "proto/keys.h"
#include "proto/keys_json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lumbrio::store {

struct JoinReq {
  std::string user;
  std::int64_t ts = 0;  // when the request arrived

  friend bool operator==(const JoinReq&, const JoinReq&) = default;
};

struct GroupInfo {
  proto::GroupState state;
  bool left = false;  // the user is no longer a member
  std::vector<JoinReq> requests;  // waiting for an admin's decision

  friend bool operator==(const GroupInfo&, const GroupInfo&) = default;
};

struct Contact {
  std::string user_id;  // the conversation id: the peer's user id, or the group id
  std::optional<std::string> username;
  std::optional<std::string> name;  // from the peer's profile
  std::vector<proto::DeviceKeys> devices;
  std::optional<std::string> last_body;  // chat-list preview
  std::int64_t last_ts = 0;  // 0 while no message has been recorded
  bool last_from_me = false;
  std::vector<std::string> unread_ids;
  bool verified = false;
  bool keys_changed = false;
  bool profile_sent = false;
  bool presence_sent = false;
  bool trusted = false;  // the user has written to this peer
  std::optional<std::string> nickname;
  bool mentioned = false;
  std::int64_t pinned_at = 0;
  bool archived = false;
  std::int64_t muted_until = 0;
  bool blocked = false;
  bool marked_unread = false;
  std::optional<std::string> about;
  std::optional<Attachment> avatar;
  std::optional<std::string> presence_token;
  std::optional<GroupInfo> group;  // present exactly for groups
  std::uint32_t disappear = 0;  // disappearing-message timer in seconds; 0 off

  friend bool operator==(const Contact&, const Contact&) = default;
};

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::JoinReq> {
  using J = store::JoinReq;
  static constexpr std::string_view name = "JoinReq";
  static constexpr auto fields = std::tuple{field("user", &J::user), field("ts", &J::ts)};
};

template <>
struct Record<store::GroupInfo> {
  using G = store::GroupInfo;
  static constexpr std::string_view name = "GroupInfo";
  static constexpr auto fields = std::tuple{
      field("state", &G::state),
      field("left", &G::left, defaulted),
      field("requests", &G::requests, defaulted),
  };
};

template <>
struct Record<store::Contact> {
  using C = store::Contact;
  static constexpr std::string_view name = "Contact";
  static constexpr auto fields = std::tuple{
      field("user_id", &C::user_id, defaulted),
      field("username", &C::username),
      field("name", &C::name),
      field("devices", &C::devices, defaulted),
      field("last_body", &C::last_body),
      field("last_ts", &C::last_ts, defaulted),
      field("last_from_me", &C::last_from_me, defaulted),
      field("unread_ids", &C::unread_ids, defaulted),
      field("verified", &C::verified, defaulted),
      field("keys_changed", &C::keys_changed, defaulted),
      field("profile_sent", &C::profile_sent, defaulted),
      field("presence_sent", &C::presence_sent, defaulted),
      field("trusted", &C::trusted, defaulted),
      field("nickname", &C::nickname),
      field("mentioned", &C::mentioned, defaulted),
      field("pinned_at", &C::pinned_at, defaulted),
      field("archived", &C::archived, defaulted),
      field("muted_until", &C::muted_until, defaulted),
      field("blocked", &C::blocked, defaulted),
      field("marked_unread", &C::marked_unread, defaulted),
      field("about", &C::about),
      field("avatar", &C::avatar),
      field("presence_token", &C::presence_token),
      field("group", &C::group),
      field("disappear", &C::disappear, defaulted),
  };
};

}  // namespace lumbrio::proto::json
