// Reading an invite link as the pages make them: the query after the first
// "?" names the group (g), its invite token (t), the member who made the
// link (a) and the group's name (n); scheme and path are not looked at.
#pragma once

#include "base/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio::bridge {

inline constexpr std::size_t INVITE_NAME_MAX_CHARS = 64;
inline constexpr std::size_t INVITE_TOKEN_BYTES = 32;
inline constexpr std::size_t INVITER_MAX_BYTES = 40;

struct InviteLink {
  std::string group;
  std::string token;
  std::string inviter;
  std::string name;  // decoded and cut; empty when the link names none
};

// The link's parts, or "geçersiz davet bağlantısı".
Result<InviteLink> parse_invite_link(std::string_view link);

}  // namespace lumbrio::bridge
