// A page's preview image made small enough to travel inside a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumbrio::client::plans {

inline constexpr std::size_t PREVIEW_IMAGE_MAX_BASE64 = 80'000;

// The picture fitted into 400 × 400 as a JPEG at quality 72, else into
// 260 × 260 at quality 60, in standard base64; none when it does not decode
// or neither fits in PREVIEW_IMAGE_MAX_BASE64 characters.
std::optional<std::string> encode_preview_image(std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::client::plans
