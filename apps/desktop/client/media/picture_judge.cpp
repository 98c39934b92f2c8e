// Each format's reader walks only what decides the canvas and the frames:
// JPEG's markers as libjpeg finds them (stray bytes and 0xFF fill bytes
// before a marker skipped), PNG's chunks (an APNG's frame controls), GIF's
// blocks and WebP's chunks (an animation's frames), BMP's header. Every
// frame grows the canvas to hold it, wherever it is placed, so no decoder
// draws on a larger one than the judge counted.
#include "apps/desktop/client/media/picture_judge.h"

#include "apps/desktop/client/media/texts.h"

#include <algorithm>

namespace lumbrio::client::media {
namespace {

using Bytes = std::span<const std::uint8_t>;

struct Canvas {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t frames = 0;

  void hold(std::uint64_t right, std::uint64_t bottom) {
    width = std::max(width, right);
    height = std::max(height, bottom);
  }
};

std::uint32_t be16(Bytes b, std::size_t at) { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); }
std::uint32_t le16(Bytes b, std::size_t at) { return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8); }
std::uint32_t le24(Bytes b, std::size_t at) { return le16(b, at) | static_cast<std::uint32_t>(b[at + 2]) << 16; }
std::uint32_t be32(Bytes b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

bool has(Bytes b, std::size_t at, std::string_view text) {
  return at + text.size() <= b.size() &&
         std::equal(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char t, std::uint8_t c) { return static_cast<std::uint8_t>(t) == c; });
}

// The frame header libjpeg would read: baseline, extended, progressive or arithmetic.
std::optional<Canvas> jpeg_canvas(Bytes b) {
  std::size_t i = 2;
  for (;;) {
    while (i < b.size() && b[i] != 0xFF) ++i;
    while (i < b.size() && b[i] == 0xFF) ++i;
    if (i >= b.size()) return std::nullopt;
    const std::uint8_t marker = b[i++];
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // stuffed byte, TEM, RSTn
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // SOI again, EOI or SOS before a frame
    if (i + 2 > b.size()) return std::nullopt;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA) {
      if (i + 8 > b.size()) return std::nullopt;
      return Canvas{be16(b, i + 5), be16(b, i + 3), 1};
    }
    // Lossless and hierarchical frames: no decoder here draws them.
    if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return std::nullopt;
    i += std::max<std::uint32_t>(be16(b, i), 2);
  }
}

// IHDR, and for an animated PNG (acTL before the first IDAT) every frame control.
std::optional<Canvas> png_canvas(Bytes b) {
  if (b.size() < 33 || be32(b, 8) != 13 || !has(b, 12, "IHDR")) return std::nullopt;
  Canvas canvas{be32(b, 16), be32(b, 20), 1};
  if (canvas.width > 0x7FFF'FFFF || canvas.height > 0x7FFF'FFFF) return std::nullopt;
  bool animated = false;
  bool image_data = false;
  std::uint64_t controls = 0;
  Canvas frames = canvas;
  for (std::size_t at = 33; at + 8 <= b.size();) {
    const std::uint64_t length = be32(b, at);
    if (length > 0x7FFF'FFFF) break;
    if (has(b, at + 4, "IEND")) break;
    if (has(b, at + 4, "IDAT")) image_data = true;
    if (has(b, at + 4, "acTL") && !image_data) animated = true;
    if (has(b, at + 4, "fcTL") && length >= 26 && at + 8 + 20 <= b.size()) {
      ++controls;
      const std::size_t d = at + 8;
      frames.hold(std::uint64_t{be32(b, d + 12)} + be32(b, d + 4), std::uint64_t{be32(b, d + 16)} + be32(b, d + 8));
    }
    at += 12 + length;
  }
  if (!animated) return canvas;
  frames.frames = std::max<std::uint64_t>(controls, 1);
  return frames;
}

// Skips a run of GIF data sub-blocks; the position after its terminator.
std::size_t skip_sub_blocks(Bytes b, std::size_t at) {
  while (at < b.size()) {
    const std::size_t n = b[at];
    at += 1 + n;
    if (n == 0) break;
  }
  return at;
}

// The logical screen grown to every image descriptor; a truncated or unknown
// block ends the frames as it ends a decoder's.
std::optional<Canvas> gif_canvas(Bytes b) {
  if (b.size() < 13) return std::nullopt;
  Canvas canvas{le16(b, 6), le16(b, 8), 0};
  std::size_t at = 13;
  if (b[10] & 0x80) at += std::size_t{3} << ((b[10] & 7) + 1);
  while (at < b.size()) {
    const std::uint8_t block = b[at];
    if (block == 0x21) {
      at = skip_sub_blocks(b, at + 2);
    } else if (block == 0x2C && at + 10 <= b.size()) {
      ++canvas.frames;
      canvas.hold(std::uint64_t{le16(b, at + 1)} + le16(b, at + 5), std::uint64_t{le16(b, at + 3)} + le16(b, at + 7));
      const std::uint8_t flags = b[at + 9];
      at += 10;
      if (flags & 0x80) at += std::size_t{3} << ((flags & 7) + 1);
      at = skip_sub_blocks(b, at + 1);  // after the LZW code size
    } else {
      break;
    }
  }
  return canvas;
}

// The first chunk decides: a lossy or lossless still, or the extended
// header's canvas with, for an animation, every frame.
std::optional<Canvas> webp_canvas(Bytes b) {
  if (b.size() < 30) return std::nullopt;
  const std::size_t end = std::min<std::uint64_t>(b.size(), std::uint64_t{le32(b, 4)} + 8);
  const std::size_t d = 20;
  if (has(b, 12, "VP8 ")) {
    if ((b[d] & 1) != 0 || b[d + 3] != 0x9D || b[d + 4] != 0x01 || b[d + 5] != 0x2A) return std::nullopt;
    return Canvas{le16(b, d + 6) & 0x3FFFu, le16(b, d + 8) & 0x3FFFu, 1};
  }
  if (has(b, 12, "VP8L")) {
    if (b[d] != 0x2F) return std::nullopt;
    const std::uint32_t bits = le32(b, d + 1);
    return Canvas{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, 1};
  }
  if (!has(b, 12, "VP8X") || le32(b, 16) < 10) return std::nullopt;
  Canvas canvas{std::uint64_t{le24(b, d + 4)} + 1, std::uint64_t{le24(b, d + 7)} + 1, 1};
  if ((b[d] & 0x02) == 0) return canvas;
  canvas.frames = 0;
  for (std::size_t at = 12 + 8 + ((le32(b, 16) + 1) & ~1u); at + 8 <= end;) {
    const std::uint64_t length = le32(b, at + 4);
    if (has(b, at, "ANMF") && length >= 16 && at + 8 + 12 <= b.size()) {
      const std::size_t f = at + 8;
      ++canvas.frames;
      canvas.hold(std::uint64_t{le24(b, f)} * 2 + le24(b, f + 6) + 1, std::uint64_t{le24(b, f + 3)} * 2 + le24(b, f + 9) + 1);
    }
    at += 8 + length + (length & 1);
  }
  return canvas;
}

std::optional<Canvas> bmp_canvas(Bytes b) {
  if (b.size() < 26) return std::nullopt;
  const std::uint32_t header = le32(b, 14);
  if (header == 12) return Canvas{le16(b, 18), le16(b, 20), 1};
  if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124) return std::nullopt;
  const auto width = static_cast<std::int32_t>(le32(b, 18));
  const auto height = static_cast<std::int32_t>(le32(b, 22));
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  return Canvas{static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height < 0 ? -height : height), 1};
}

std::optional<Canvas> canvas_of(ImageFormat format, Bytes b) {
  switch (format) {
    case ImageFormat::jpeg:
      return jpeg_canvas(b);
    case ImageFormat::png:
      return png_canvas(b);
    case ImageFormat::gif:
      return gif_canvas(b);
    case ImageFormat::webp:
      return webp_canvas(b);
    case ImageFormat::bmp:
      return bmp_canvas(b);
  }
  return std::nullopt;
}

std::uint32_t side(std::uint64_t length) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(length, UINT32_MAX)); }

}  // namespace

PictureJudgement judge_picture(std::span<const std::uint8_t> bytes) noexcept {
  PictureJudgement judged;
  judged.format = sniff_image_format(bytes);
  if (!judged.format) return judged;
  const auto canvas = canvas_of(*judged.format, bytes);
  if (!canvas) return judged;
  judged.width = side(canvas->width);
  judged.height = side(canvas->height);
  judged.frames = canvas->frames;
  if (canvas->width == 0 || canvas->height == 0 || canvas->frames == 0) return judged;
  // Each side checked first, so that the product cannot overflow.
  if (canvas->width > DRAW_MAX_PIXELS || canvas->height > DRAW_MAX_PIXELS) return judged;
  const std::uint64_t area = canvas->width * canvas->height;
  if (area > DRAW_MAX_PIXELS) return judged;
  judged.verdict = canvas->frames > DRAW_MAX_PIXELS / area ? Verdict::still : Verdict::draw;
  return judged;
}

Result<void> drawable_picture(std::span<const std::uint8_t> bytes) {
  const PictureJudgement judged = judge_picture(bytes);
  if (!judged.format) return fail(NOT_AN_IMAGE_TEXT);
  if (judged.too_large()) return fail(IMAGE_TOO_BIG_TEXT);
  if (judged.verdict == Verdict::refuse) return fail(IMAGE_NOT_OPENED_TEXT);
  return {};
}

Result<proto::FileRef> sticker_by_bytes(proto::FileRef ref, std::span<const std::uint8_t> bytes) {
  const PictureJudgement judged = judge_picture(bytes);
  if (!judged.format || *judged.format == ImageFormat::bmp) return fail(STICKER_TYPE_TEXT);
  if (judged.too_large()) return fail(STICKER_TOO_LARGE_TEXT);
  if (judged.verdict == Verdict::refuse) return fail(STICKER_UNREADABLE_TEXT);
  ref.mime = std::string(picture_mime(*judged.format));
  ref.width = judged.width;
  ref.height = judged.height;
  return ref;
}

std::string_view picture_mime(ImageFormat format) noexcept {
  switch (format) {
    case ImageFormat::jpeg:
      return "image/jpeg";
    case ImageFormat::png:
      return "image/png";
    case ImageFormat::gif:
      return "image/gif";
    case ImageFormat::webp:
      return "image/webp";
    case ImageFormat::bmp:
      return "image/bmp";
  }
  return "";
}

}  // namespace lumbrio::client::media
