// The one cleaning of a file name, for names the user picks and names a peer sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio::client::media {

inline constexpr std::size_t FILE_NAME_MAX_CHARS = 120;
inline constexpr std::string_view DEFAULT_FILE_NAME = "dosya";

// The last path segment without control characters, direction marks and
// the characters Windows refuses in names, trimmed of white space and then of
// leading and trailing dots, at most 120 characters; "dosya" when nothing is left.
std::string sanitize_file_name(std::string_view name);

}  // namespace lumbrio::client::media
