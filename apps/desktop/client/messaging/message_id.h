// Ids of messages made here: a random UUID (version 4) as 32 lower-case hex
// digits.
#pragma once

#include "base/random.h"

#include <string>

namespace lumbrio::client::messaging {

std::string new_message_id(Random& random);

}  // namespace lumbrio::client::messaging
