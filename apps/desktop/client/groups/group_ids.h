// Identifiers groups make: channel ids (8 lower-case hex digits of a random
// 32-bit number) and invite tokens (32 of a random 128-bit number).
#pragma once

#include "base/random.h"

#include <string>

namespace lumbrio::client::groups {

std::string new_channel_id(Random& random);
std::string new_invite_token(Random& random);

}  // namespace lumbrio::client::groups
