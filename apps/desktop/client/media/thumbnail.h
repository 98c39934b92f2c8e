// The small JPEG preview sealed into a picture's FileRef.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumbrio::client::media {

inline constexpr std::size_t THUMB_MAX_JPEG_BYTES = 24'576;

struct Thumbnail {
  std::string jpeg_base64;
  std::uint32_t width = 0;  // of the decoded, upright picture
  std::uint32_t height = 0;
};

// None when the content does not decode or no step gets the JPEG small
// enough; never an error.
std::optional<Thumbnail> make_thumbnail(std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::client::media
