// The sealed media file of a story in the account's files folder.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::stories {

// Creates the folder when missing and writes the sealed bytes. Blocking.
Result<void> write_story_file(Client& client, std::string_view story_id, std::span<const std::uint8_t> sealed);

// Removes the file when it is there; a failure is only logged. Blocking.
void remove_story_file(Client& client, std::string_view story_id);

}  // namespace lumbrio::client::stories
