// What a picture costs to draw, read from its headers alone (no pixel is
// decoded, no canvas made): the canvas every frame is drawn on, the logical
// screen grown to hold every frame, times the number of frames. The page
// holds the same rule (web/src/pictures/picture_judge.js); both are held
// to the pictures and verdicts of tests/pictures/.
#pragma once

#include "apps/desktop/client/media/image_format.h"
#include "base/result.h"
#include "proto/file_ref.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lumbrio::client::media {

// The most pixels one picture may cost to draw: its canvas for a still, the
// canvas times its frames for an animation.
inline constexpr std::uint64_t DRAW_MAX_PIXELS = 40'000'000;

enum class Verdict {
  draw,    // as it is, every frame
  still,   // only its first frame: the animation costs more than the bound
  refuse,  // nothing of it: no picture, an unreadable header, or a canvas past the bound
};

struct PictureJudgement {
  Verdict verdict = Verdict::refuse;
  std::optional<ImageFormat> format;  // none: not one of the picture formats
  std::uint32_t width = 0;            // the canvas, as stored (before any orientation)
  std::uint32_t height = 0;
  std::uint64_t frames = 0;

  // Refused for its size alone: the headers were read, the canvas is past the bound.
  bool too_large() const noexcept { return verdict == Verdict::refuse && width > 0 && height > 0 && frames > 0; }
};

// Linear in the length of `bytes` and allocation-free.
PictureJudgement judge_picture(std::span<const std::uint8_t> bytes) noexcept;

// A peer's picture at intake: refused with "bu dosya bir görsel değil veya
// desteklenmiyor", "görsel çok büyük" (never drawable) or "görsel açılamadı"
// (its headers unreadable).
Result<void> drawable_picture(std::span<const std::uint8_t> bytes);

// A peer's sticker is what its bytes are: the reference typed and sized by
// them when they are a PNG, WebP, GIF or JPEG that may be drawn (a still of
// an animation too), else refused with "yalnızca PNG, WebP, GIF veya JPEG",
// "çıkartma çok büyük" or "geçersiz çıkartma".
Result<proto::FileRef> sticker_by_bytes(proto::FileRef ref, std::span<const std::uint8_t> bytes);

// The media type of a judged format ("image/png", ...).
std::string_view picture_mime(ImageFormat format) noexcept;

}  // namespace lumbrio::client::media
