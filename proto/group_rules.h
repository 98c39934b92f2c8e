// The rule book every device applies to a proposed group state: it refuses the
// change with one Turkish text or describes it as a list of change events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "proto/group.h"
#include "base/result.h"

namespace lumbrio::proto {

inline constexpr std::size_t GROUP_NAME_MAX_CHARS = 64;  // trimmed
inline constexpr std::size_t GROUP_MEMBERS_MAX = 64;
inline constexpr std::size_t GROUP_ABOUT_MAX_CHARS = 280;   // untrimmed
inline constexpr std::size_t GROUP_RULES_MAX_CHARS = 4000;  // untrimmed
inline constexpr std::size_t GROUP_PINS_MAX = 20;
inline constexpr std::size_t PIN_SNIPPET_MAX_CHARS = 300;  // untrimmed
inline constexpr std::size_t GROUP_CHANNELS_MAX = 24;
inline constexpr std::size_t CHANNEL_ID_MAX_BYTES = 16;
inline constexpr std::size_t CHANNEL_NAME_MAX_CHARS = 40;  // untrimmed; blank refused
inline constexpr std::size_t MEMBER_TITLE_MAX_CHARS = 32;  // untrimmed
inline constexpr std::size_t INVITE_TOKEN_HEX_DIGITS = 32;
inline constexpr std::size_t GROUP_BANNED_MAX = 500;

// One event of an accepted change; the group features turn each into system messages.
namespace group_change {
struct Created {
  friend bool operator==(const Created&, const Created&) = default;
};
struct Joined {
  friend bool operator==(const Joined&, const Joined&) = default;
};
struct Renamed {
  std::string name;  // as proposed, untrimmed
  friend bool operator==(const Renamed&, const Renamed&) = default;
};
struct About {
  friend bool operator==(const About&, const About&) = default;
};
struct Avatar {
  friend bool operator==(const Avatar&, const Avatar&) = default;
};
struct Added {
  std::vector<std::string> users;  // in proposed member order
  friend bool operator==(const Added&, const Added&) = default;
};
struct Removed {
  std::vector<std::string> users;  // in previous member order; never the sender
  friend bool operator==(const Removed&, const Removed&) = default;
};
struct Left {
  friend bool operator==(const Left&, const Left&) = default;
};
struct Promoted {
  std::string user;
  friend bool operator==(const Promoted&, const Promoted&) = default;
};
struct Demoted {
  std::string user;
  friend bool operator==(const Demoted&, const Demoted&) = default;
};
struct Settings {
  friend bool operator==(const Settings&, const Settings&) = default;
};
struct Rights {  // rights object or title changed, admin flag did not
  std::string user;
  friend bool operator==(const Rights&, const Rights&) = default;
};
struct Muted {  // set or extended
  std::string user;
  std::int64_t muted_until = 0;
  friend bool operator==(const Muted&, const Muted&) = default;
};
struct Unmuted {  // lifted or shortened
  std::string user;
  friend bool operator==(const Unmuted&, const Unmuted&) = default;
};
struct Banned {
  std::vector<std::string> users;  // in proposed banned order
  friend bool operator==(const Banned&, const Banned&) = default;
};
struct Unbanned {
  std::vector<std::string> users;  // in previous banned order
  friend bool operator==(const Unbanned&, const Unbanned&) = default;
};
struct Rules {
  friend bool operator==(const Rules&, const Rules&) = default;
};
struct Pinned {
  std::string snippet;  // of the first pin with a new id
  friend bool operator==(const Pinned&, const Pinned&) = default;
};
struct Unpinned {
  friend bool operator==(const Unpinned&, const Unpinned&) = default;
};
struct Channels {
  friend bool operator==(const Channels&, const Channels&) = default;
};
struct Invite {
  friend bool operator==(const Invite&, const Invite&) = default;
};
}  // namespace group_change

using GroupChange =
    std::variant<group_change::Created, group_change::Joined, group_change::Renamed, group_change::About,
                 group_change::Avatar, group_change::Added, group_change::Removed, group_change::Left,
                 group_change::Promoted, group_change::Demoted, group_change::Settings, group_change::Rights,
                 group_change::Muted, group_change::Unmuted, group_change::Banned, group_change::Unbanned,
                 group_change::Rules, group_change::Pinned, group_change::Unpinned, group_change::Channels,
                 group_change::Invite>;

// Whether `proposed` may replace `previous` (null for a group this device does not
// hold): the events in the order the checks produce them, possibly none, or the
// refusal text. Rights are judged on `previous`; `own_id` only counts without one.
// The sending device and every receiving device must reach the same answer.
Result<std::vector<GroupChange>> check_group_update(const GroupState* previous, const GroupState& proposed,
                                                    std::string_view sender, std::string_view own_id);

}  // namespace lumbrio::proto
