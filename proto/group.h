// The versioned group model shared by every member's device: members with their
// admin rights, pins, channels, the invite link and banned users.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proto/file_ref.h"

namespace lumbrio::proto {

// Members named after C++ keywords carry a trailing underscore.
struct AdminRights {
  bool members = false;  // add, remove and ban members
  bool delete_ = false;  // delete other members' messages for everyone
  bool pin = false;
  bool info = false;  // name, description, picture, rules and settings
  bool mute = false;
  bool channels = false;
  bool invite = false;   // the invite link and `public_`; adding members
  bool promote = false;  // admins, their rights and titles

  // Equal exactly when all eight flags are equal.
  friend bool operator==(const AdminRights&, const AdminRights&) = default;
};

struct GroupMember {
  std::string user;
  bool admin = false;
  // Absent on an admin means every right; ignored on a non-admin.
  std::optional<AdminRights> rights;
  std::optional<std::string> title;
  std::int64_t muted_until = 0;  // Unix ms; 0 means not muted

  friend bool operator==(const GroupMember&, const GroupMember&) = default;
};

struct Pin {
  std::string id;                 // the pinned message
  std::optional<std::string> ch;  // its channel; absent for the main conversation
  std::string snippet;
  std::string by;
  std::int64_t ts = 0;  // Unix ms

  friend bool operator==(const Pin&, const Pin&) = default;
};

struct Invite {
  std::string token;
  bool approval = false;  // a join through the link waits for an admin

  friend bool operator==(const Invite&, const Invite&) = default;
};

struct Channel {
  std::string id;
  std::string name;
  std::string kind;  // "", "text", "voice" or "announce"
  // Absent and present-but-empty differ: an empty list leaves the channel to admins.
  std::optional<std::vector<std::string>> viewers;
  std::optional<std::vector<std::string>> posters;
  bool admins_only = false;

  friend bool operator==(const Channel&, const Channel&) = default;
};

struct GroupState {
  std::string id;  // "g_" and 32 hex digits
  std::string name;
  std::optional<std::string> about;
  std::optional<FileRef> avatar;
  std::vector<GroupMember> members;
  bool only_admins_send = false;
  bool only_admins_edit = false;
  std::uint64_t version = 0;
  std::string created_by;
  std::optional<std::string> rules;
  bool rules_pinned = false;
  std::vector<Pin> pins;
  std::vector<Channel> channels;
  std::optional<Invite> invite;
  bool public_ = false;  // a join with the current token is admitted at once
  std::vector<std::string> banned;

  friend bool operator==(const GroupState&, const GroupState&) = default;
};

// Pin lists are equal when every position holds an equal pin; order counts.
inline bool pins_equal(const std::vector<Pin>& a, const std::vector<Pin>& b) { return a == b; }

// Channel lists are equal when every position holds an equal channel; order counts.
inline bool channels_equal(const std::vector<Channel>& a, const std::vector<Channel>& b) { return a == b; }

}  // namespace lumbrio::proto
