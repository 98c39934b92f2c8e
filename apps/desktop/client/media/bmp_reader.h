// A reader of uncompressed BMP files (palette, 16, 24 and 32 bits per pixel,
// bit-field masks, either row order). libvips reads BMP only through a loader
// we keep blocked, so this small reader stands in for it. Every offset and
// size is checked against the file length and the caller's limit before
// anything is allocated; RLE and embedded JPEG/PNG are refused.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lumbrio::client::media {

struct BmpPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bands = 3;          // RGB, or RGBA when the file has an alpha mask
  std::vector<std::uint8_t> pixels;  // top row first, bands bytes per pixel
};

// Fails with a short English reason (for the log) on anything it cannot read,
// and when the decoded pixels would take more than `limit_bytes`.
Result<BmpPixels> read_bmp(std::span<const std::uint8_t> file, std::uint64_t limit_bytes);

}  // namespace lumbrio::client::media
