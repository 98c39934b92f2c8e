// MIME types by file-name extension, from a table compiled into the program
// (generated from Debian's media-types list with a few rows of our own).
#pragma once

#include <string_view>

namespace lumbrio::client::media {

inline constexpr std::string_view OCTET_STREAM = "application/octet-stream";

// The extension of a file name: the text after its last ".", none (empty) when
// the name has no "." or its only "." is the first character.
std::string_view file_extension(std::string_view name) noexcept;

// The type of the name's extension, ignoring ASCII letter case;
// "application/octet-stream" for no extension or an unknown one.
std::string_view mime_for_name(std::string_view name) noexcept;

}  // namespace lumbrio::client::media
