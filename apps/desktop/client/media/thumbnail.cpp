/*
 * Decodes a picture once, then encodes it as JPEG in smaller and coarser steps until one is within
 * THUMB_MAX_JPEG_BYTES. That JPEG is returned as base64 with the decoded picture's own size, not
 * the preview's.
 */
#include "apps/desktop/client/media/thumbnail.h"

#include "apps/desktop/client/media/image.h"
#include "apps/desktop/store/base64.h"

namespace lumbrio::client::media {
namespace {

struct Step {
  std::uint32_t box;
  int quality;
};
// Smaller and coarser until one fits.
constexpr Step STEPS[] = {{320, 70}, {200, 60}, {120, 50}};

}  // namespace

std::optional<Thumbnail> make_thumbnail(std::span<const std::uint8_t> bytes) {
  auto image = decode_image(bytes);
  if (!image) return std::nullopt;
  for (const Step& step : STEPS) {
    auto jpeg = image->fitted_jpeg(step.box, step.quality);
    if (!jpeg) return std::nullopt;
    // The limit counts raw JPEG bytes: 24,576 of them become 32,768 base64 characters.
    if (jpeg->size() > THUMB_MAX_JPEG_BYTES) continue;
    const auto text = store::encode_base64(*jpeg);
    return Thumbnail{std::string(text.view()), image->width(), image->height()};
  }
  return std::nullopt;
}

}  // namespace lumbrio::client::media
