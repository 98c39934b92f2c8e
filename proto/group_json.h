// JSON form of the group model: the state every member holds, with its members,
// rights, pins, channels and invite. Booleans are always written; absent texts,
// empty lists and a zero mute are left out.
#pragma once

#include "proto/file_ref_json.h"
#include "proto/group.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <optional>
#include <vector>

namespace lumbrio::proto {

// Member "state"; the group payload and the stored group record share it.
void write_state_field(json::Writer& w, const GroupState& state);
// Member "members"; also used by the contact view, which keeps these keys.
void write_members_field(json::Writer& w, const std::vector<GroupMember>& members);
// Member "pins", an empty array when there are none (the state leaves it out instead).
void write_pins_field(json::Writer& w, const std::vector<Pin>& pins);
// Member "invite", null when there is none (the state leaves it out instead).
void write_invite_field(json::Writer& w, const std::optional<Invite>& invite);
// Member "channels", an empty array when there are none (the state leaves it out instead).
void write_channels_field(json::Writer& w, const std::vector<Channel>& channels);

}  // namespace lumbrio::proto

namespace lumbrio::proto::json {

template <>
struct Record<AdminRights> {
  static constexpr std::string_view name = "AdminRights";
  static constexpr auto fields = std::tuple{
      field("members", &AdminRights::members, defaulted),
      field("delete", &AdminRights::delete_, defaulted),
      field("pin", &AdminRights::pin, defaulted),
      field("info", &AdminRights::info, defaulted),
      field("mute", &AdminRights::mute, defaulted),
      field("channels", &AdminRights::channels, defaulted),
      field("invite", &AdminRights::invite, defaulted),
      field("promote", &AdminRights::promote, defaulted),
  };
};

template <>
struct Record<GroupMember> {
  static constexpr std::string_view name = "GroupMember";
  static constexpr auto fields = std::tuple{
      field("user", &GroupMember::user),
      field("admin", &GroupMember::admin),
      field("rights", &GroupMember::rights, omit_empty),
      field("title", &GroupMember::title, omit_empty),
      field("muted_until", &GroupMember::muted_until, defaulted | omit_empty),
  };
};

template <>
struct Record<Pin> {
  static constexpr std::string_view name = "Pin";
  static constexpr auto fields = std::tuple{
      field("id", &Pin::id),
      field("ch", &Pin::ch, omit_empty),
      field("snippet", &Pin::snippet),
      field("by", &Pin::by),
      field("ts", &Pin::ts),
  };
};

template <>
struct Record<Invite> {
  static constexpr std::string_view name = "Invite";
  static constexpr auto fields = std::tuple{field("token", &Invite::token), field("approval", &Invite::approval, defaulted)};
};

template <>
struct Record<Channel> {
  static constexpr std::string_view name = "Channel";
  static constexpr auto fields = std::tuple{
      field("id", &Channel::id),
      field("name", &Channel::name),
      field("kind", &Channel::kind, defaulted),
      field("viewers", &Channel::viewers, omit_empty),
      field("posters", &Channel::posters, omit_empty),
      field("admins_only", &Channel::admins_only, defaulted),
  };
};

template <>
struct Record<GroupState> {
  static constexpr std::string_view name = "GroupState";
  static constexpr auto fields = std::tuple{
      field("id", &GroupState::id),
      field("name", &GroupState::name),
      field("about", &GroupState::about, omit_empty),
      field("avatar", &GroupState::avatar, omit_empty),
      field("members", &GroupState::members),
      field("only_admins_send", &GroupState::only_admins_send, defaulted),
      field("only_admins_edit", &GroupState::only_admins_edit, defaulted),
      field("version", &GroupState::version),
      field("created_by", &GroupState::created_by),
      field("rules", &GroupState::rules, omit_empty),
      field("rules_pinned", &GroupState::rules_pinned, defaulted),
      field("pins", &GroupState::pins, defaulted | omit_empty),
      field("channels", &GroupState::channels, defaulted | omit_empty),
      field("invite", &GroupState::invite, omit_empty),
      field("public", &GroupState::public_, defaulted),
      field("banned", &GroupState::banned, defaulted | omit_empty),
  };
};

}  // namespace lumbrio::proto::json
