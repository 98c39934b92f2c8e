/*
 * Turns picture bytes into an avatar along one of two paths, chosen by the first four bytes. Bytes
 * that start as a GIF go through the size, judgement and header checks and are copied out
 * unchanged; the rest are decoded and encoded again as JPEG. The awaitable form runs the same
 * function on the blocking pool, so the CPU work does not hold up the coroutine's own thread.
 */
#include "apps/desktop/client/media/avatar_image.h"

#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/net/blocking.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace lumbrio::client::media {
namespace {

constexpr std::string_view GIF_MAGIC = "GIF8";

bool starts_gif(std::span<const std::uint8_t> bytes) {
  // The length comes first because std::equal has no end for the second range and would read past
  // a shorter input. Four characters cover both GIF87a and GIF89a.
  return bytes.size() >= GIF_MAGIC.size() &&
         std::equal(GIF_MAGIC.begin(), GIF_MAGIC.end(), bytes.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

}  // namespace

Result<AvatarImage> process_avatar_image(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > AVATAR_INPUT_MAX_BYTES) return fail(IMAGE_TOO_BIG_TEXT);
  if (starts_gif(bytes)) {
    // The 4 is the limit in megabytes as shown to the user (4 × 1,048,576 = 4,194,304), so it must
    // change together with AVATAR_GIF_MAX_BYTES.
    if (bytes.size() > AVATAR_GIF_MAX_BYTES) return Error(fmt::format(fmt::runtime(GIF_TOO_BIG_MB_TEXT), 4));
    // Kept as it is, so judged here: one that can never be drawn goes no further.
    const PictureJudgement judged = judge_picture(bytes);
    // Asked before the verdict, so that a GIF with too large a picture gets the size text and not
    // the general one.
    if (judged.too_large()) return fail(IMAGE_TOO_BIG_TEXT);
    if (judged.verdict == Verdict::refuse) return fail(GIF_NOT_OPENED_TEXT);
    if (!gif_header_readable(bytes)) return fail(GIF_NOT_OPENED_TEXT);
    return AvatarImage{{bytes.begin(), bytes.end()}, "avatar.gif"};
  }
  auto image = decode_image(bytes);
  if (!image) return image.error();
  auto jpeg = image->fitted_jpeg(AVATAR_SIDE, AVATAR_QUALITY);
  if (!jpeg) return jpeg.error();
  return AvatarImage{std::move(*jpeg), "avatar.jpg"};
}

boost::asio::awaitable<Result<AvatarImage>> process_avatar_image_on(boost::asio::thread_pool& blocking,
                                                                    std::span<const std::uint8_t> bytes) {
  co_return co_await net::run_blocking(blocking, [&] { return process_avatar_image(bytes); });
}

}  // namespace lumbrio::client::media
