// Decoding and re-encoding pictures on libvips with only the JPEG, PNG, GIF
// and WebP loaders allowed (every other loader, ImageMagick's among them, is
// blocked for the whole process) and BMP through our own reader. Blocking
// work: callers run it on the blocking pool.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <span>
#include <vector>

typedef struct _VipsImage VipsImage;

namespace lumbrio::client::media {

// The most memory a decoded image may take (width × height × bands × band size).
inline constexpr std::uint64_t DECODE_LIMIT_BYTES = 536'870'912;
// The most pixels a compressed picture may decode to, whatever its bands: a
// small file must not unpack into an image no screen needs. (An uncompressed
// BMP holds all its pixels in the file, which the file limits bound.)
inline constexpr std::uint64_t DECODE_MAX_PIXELS = 40'000'000;

// A decoded picture in memory, its stored orientation applied (GIF: the first frame).
class Image {
 public:
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  std::uint32_t width() const noexcept;
  std::uint32_t height() const noexcept;

  // Scaled to fit a box × box square with its aspect ratio kept (enlarged when
  // smaller, each side at least one pixel), alpha flattened on white, 8-bit
  // sRGB, encoded as a JPEG at `quality` without any metadata. Fails with the
  // encoder's own text.
  Result<std::vector<std::uint8_t>> fitted_jpeg(std::uint32_t box, int quality) const;

 private:
  friend Result<Image> decode_image(std::span<const std::uint8_t> bytes);
  explicit Image(VipsImage* image) noexcept : image_(image) {}
  VipsImage* image_ = nullptr;
};

// The format comes from the leading bytes. Fails with "bu dosya bir görsel
// değil veya desteklenmiyor" when no allowed format fits, "görsel açılamadı"
// when the content does not decode or would pass DECODE_LIMIT_BYTES or
// DECODE_MAX_PIXELS (checked on the header, before the pixels are decoded).
Result<Image> decode_image(std::span<const std::uint8_t> bytes);

// Whether a picture of that size (from its header) may be decoded: at most
// DECODE_MAX_PIXELS pixels and DECODE_LIMIT_BYTES of memory.
bool decodable_size(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) noexcept;

// True when the GIF loader accepts the content's header.
bool gif_header_readable(std::span<const std::uint8_t> bytes);

// The size a side × side fit gives an image of width × height.
struct FittedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const FittedSize&, const FittedSize&) = default;
};
FittedSize fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t side) noexcept;

}  // namespace lumbrio::client::media
