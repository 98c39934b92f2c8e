// A sticker's display name from the file name it was added under, read as a
// Windows path (the front end hands over names from either system).
#pragma once

#include <string>
#include <string_view>

namespace lumbrio::client::stickers {

// The last component (after "/" or "\", past a drive prefix) without the
// part from its last "." on; a component whose only dot leads, and "..",
// stay whole; no component gives "". Cut to the name limit.
std::string sticker_name_from_file(std::string_view file_name);

}  // namespace lumbrio::client::stickers
