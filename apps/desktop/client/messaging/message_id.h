// Ids of messages made here: a random UUID (version 4) as 32 lower-case hex
// digits.
#pragma once

#include "e2ee/random.h"

#include <string>

namespace lumbrio::client::messaging {

std::string new_message_id(e2ee::Random& random);

}  // namespace lumbrio::client::messaging
