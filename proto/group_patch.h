// The administrative change a member asks of a group (`GroupPatch`): every key
// may be left out (and every member of a designated initializer); `admin`, `mute` and `rights` are positional arrays naming
// one member. The sender turns it into a whole new group state.
#pragma once

#include "base/result.h"
#include "proto/group.h"
#include "proto/group_json.h"
#include "proto/json_codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumbrio::proto {

// [user, flag]
struct AdminFlag {
  std::string user = {};
  bool admin = false;
};

// [user, until]: Unix ms, 0 or less lifts the mute.
struct MemberMute {
  std::string user = {};
  std::int64_t until = 0;
};

// [user, rights or null, title or null]: null rights make the member a non-admin.
struct MemberRights {
  std::string user = {};
  std::optional<AdminRights> rights = {};
  std::optional<std::string> title = {};
};

struct GroupPatch {
  std::optional<std::string> name = {};
  std::optional<std::string> about = {};
  bool remove_avatar = false;
  std::vector<std::string> remove = {};
  std::vector<std::string> add = {};
  std::optional<AdminFlag> admin = {};
  std::optional<bool> only_admins_send = {};
  std::optional<bool> only_admins_edit = {};
  std::optional<std::string> rules = {};
  std::optional<bool> rules_pinned = {};
  std::optional<std::string> pin = {};
  std::optional<std::string> unpin = {};
  std::optional<std::vector<Channel>> channels = {};
  std::optional<std::string> invite = {};  // "create", "reset" or "remove"
  std::optional<bool> approval = {};
  std::optional<bool> public_ = {};
  std::optional<MemberMute> mute = {};
  std::optional<MemberRights> rights = {};
  std::vector<std::string> ban = {};
  std::vector<std::string> unban = {};
};

// The command argument as its compact JSON text.
Result<GroupPatch> read_group_patch(std::string_view json);

}  // namespace lumbrio::proto

namespace lumbrio::proto::json {

template <>
struct Record<AdminFlag> {
  static constexpr std::string_view name = "AdminFlag";
  static constexpr auto fields = std::tuple{field("user", &AdminFlag::user), field("admin", &AdminFlag::admin)};
};

template <>
struct Record<MemberMute> {
  static constexpr std::string_view name = "MemberMute";
  static constexpr auto fields = std::tuple{field("user", &MemberMute::user), field("until", &MemberMute::until)};
};

template <>
struct Record<MemberRights> {
  static constexpr std::string_view name = "MemberRights";
  static constexpr auto fields = std::tuple{
      field("user", &MemberRights::user),
      field("rights", &MemberRights::rights),
      field("title", &MemberRights::title),
  };
};

template <>
struct Record<GroupPatch> {
  using P = GroupPatch;
  static constexpr std::string_view name = "GroupPatch";
  static constexpr auto fields = std::tuple{
      field("name", &P::name),
      field("about", &P::about),
      field("removeAvatar", &P::remove_avatar, defaulted | null_default),
      field("remove", &P::remove, defaulted | null_default),
      field("add", &P::add, defaulted | null_default),
      field("admin", &P::admin),
      field("onlyAdminsSend", &P::only_admins_send),
      field("onlyAdminsEdit", &P::only_admins_edit),
      field("rules", &P::rules),
      field("rulesPinned", &P::rules_pinned),
      field("pin", &P::pin),
      field("unpin", &P::unpin),
      field("channels", &P::channels),
      field("invite", &P::invite),
      field("approval", &P::approval),
      field("public", &P::public_),
      field("mute", &P::mute),
      field("rights", &P::rights),
      field("ban", &P::ban, defaulted | null_default),
      field("unban", &P::unban, defaulted | null_default),
  };
};

}  // namespace lumbrio::proto::json
