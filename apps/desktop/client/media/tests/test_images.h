// Pictures made for the media tests: encoded by libvips where it can write
// the format, by hand where a test needs bytes no encoder writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumbrio::client::media::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes png_image(int width, int height, bool alpha = false);
// A JPEG whose EXIF block asks for this orientation (1-8).
Bytes jpeg_image(int width, int height, int orientation = 1);
Bytes gif_image(int width, int height);
Bytes webp_image(int width, int height);
// A GIF padded with comment blocks to within 260 bytes below `size`.
Bytes gif_of_size(std::size_t size);
// A header that claims any size, with a few bytes of pixel data.
Bytes png_header_only(std::uint32_t width, std::uint32_t height);
// Uncompressed BMP with a 40-byte header, bottom-up rows: 24 bit, or 8 bit with a palette.
Bytes bmp_24(int width, int height);
Bytes bmp_palette(int width, int height);

// The picture's size as libvips reads it, after its orientation; {0, 0} when it does not load.
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};
Size decoded_size(const Bytes& bytes);
// The size the libvips loader of the bytes' format reads from their headers
// alone; {0, 0} when it refuses them, and for BMP (no libvips loader).
Size loader_header_size(const Bytes& bytes);
bool has_exif(const Bytes& jpeg);

inline Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace lumbrio::client::media::testing
