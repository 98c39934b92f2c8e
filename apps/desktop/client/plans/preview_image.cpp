/*
 * Decodes a picture and tries each size and quality in turn, returning the first JPEG whose base64
 * text is short enough.
 */
#include "apps/desktop/client/plans/preview_image.h"

#include "apps/desktop/client/media/image.h"
#include "apps/desktop/store/base64.h"

#include <array>

namespace lumbrio::client::plans {

namespace {

struct Attempt {
  std::uint32_t box;
  int quality;
};

constexpr std::array<Attempt, 2> ATTEMPTS = {{{400, 72}, {260, 60}}};

}  // namespace

std::optional<std::string> encode_preview_image(std::span<const std::uint8_t> bytes) {
  auto image = media::decode_image(bytes);
  if (!image) return std::nullopt;
  for (const auto& attempt : ATTEMPTS) {
    auto jpeg = image->fitted_jpeg(attempt.box, attempt.quality);
    if (!jpeg) return std::nullopt;
    std::string text(store::encode_base64(*jpeg).view());
    // Base64 writes 4 characters for 3 bytes, so a JPEG of 60,000 bytes gives exactly 80,000
    // characters and still passes.
    if (text.size() <= PREVIEW_IMAGE_MAX_BASE64) return text;
  }
  return std::nullopt;
}

}  // namespace lumbrio::client::plans
