// Identifiers groups make: group ids ("g_" and 32 lower-case hex digits of a
// random 128-bit number), channel ids (8 of a random 32-bit number) and invite
// tokens (32 of a random 128-bit number).
#pragma once

#include "base/random.h"

#include <string>

namespace lumbrio::client::groups {

std::string new_group_id(Random& random);
std::string new_channel_id(Random& random);
std::string new_invite_token(Random& random);

}  // namespace lumbrio::client::groups
