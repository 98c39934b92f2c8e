/*
 * Compares the content's first bytes with fixed signatures, one format after another; content too
 * short for a signature simply does not match it.
 */
#include "apps/desktop/client/media/image_format.h"

#include <algorithm>
#include <string_view>

namespace lumbrio::client::media {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  // The length test must come first, as std::equal does not check the end of `bytes`.
  return bytes.size() >= at + prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char p, std::uint8_t b) { return static_cast<std::uint8_t>(p) == b; });
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes) noexcept {
  if (starts_with(bytes, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
  if (starts_with(bytes, "\x89PNG\r\n\x1A\n")) return ImageFormat::png;
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return ImageFormat::gif;
  // RIFF is a shared container, so the name at offset 8 is needed too; the size field in between
  // is not looked at.
  if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return ImageFormat::webp;
  if (starts_with(bytes, "BM")) return ImageFormat::bmp;
  return std::nullopt;
}

}  // namespace lumbrio::client::media
