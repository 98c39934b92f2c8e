// Telling an image's format from its leading bytes, never from its name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace lumbrio::client::media {

enum class ImageFormat { jpeg, png, gif, webp, bmp };

// None for anything else (TIFF, PSD, SVG, HEIC, text).
std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace lumbrio::client::media
