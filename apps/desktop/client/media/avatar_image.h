// Preparing a profile or group photo before it is sealed: an animated GIF is
// kept as it is, anything else becomes a 640-pixel JPEG without metadata
// (no location or camera data leaves with the photo).
#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumbrio::client::media {

inline constexpr std::uint64_t AVATAR_INPUT_MAX_BYTES = 26'214'400;
inline constexpr std::uint64_t AVATAR_GIF_MAX_BYTES = 4'194'304;
inline constexpr std::uint32_t AVATAR_SIDE = 640;
inline constexpr int AVATAR_QUALITY = 85;

struct AvatarImage {
  std::vector<std::uint8_t> bytes;
  std::string file_name;  // "avatar.gif" or "avatar.jpg"
};

// Fails with "görsel çok büyük", the GIF texts, "bu dosya bir görsel değil
// veya desteklenmiyor", "görsel açılamadı" or the encoder's text. CPU-bound.
Result<AvatarImage> process_avatar_image(std::span<const std::uint8_t> bytes);

// process_avatar_image on the blocking pool; `bytes` must outlive the wait.
boost::asio::awaitable<Result<AvatarImage>> process_avatar_image_on(boost::asio::thread_pool& blocking,
                                                                    std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::client::media
