// libvips is started once per process with its operation cache off (pictures
// are never processed twice) and a single worker, so image work stays on the
// blocking-pool thread that asked for it.
#include "apps/desktop/client/media/image.h"

#include "apps/desktop/client/media/bmp_reader.h"
#include "apps/desktop/client/media/image_format.h"
#include "apps/desktop/client/media/media_log.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/texts.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace lumbrio::client::media {
namespace {

// Type names of libvips loader classes. Setting the block on a class reaches its subclasses, so
// each name covers the buffer loader that load_header() calls.
constexpr const char* ALLOWED_LOADERS[] = {"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadNsgif",
                                           "VipsForeignLoadWebp"};

// libvips warns about every damaged file; those are expected here and go to the debug log.
void log_vips_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  log().debug("libvips: {}", message != nullptr ? message : "");
}

// If the start throws, the once_flag stays unset and the next call tries again. Every function
// that may be the first to use libvips calls this before anything else.
void start_vips() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("lumbrio") != 0) throw std::runtime_error("libvips did not start");
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                      log_vips_warning, nullptr);
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    vips_block_untrusted_set(TRUE);
    // The order matters: the whole loader class is blocked first and the listed ones are then
    // opened again. The other way round, this call would block them too.
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* loader : ALLOWED_LOADERS) vips_operation_block_set(loader, FALSE);
  });
}

struct Unref {
  void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using Ref = std::unique_ptr<VipsImage, Unref>;

// The text libvips left for the failed call, which is then cleared.
Error vips_failure() {
  // The copy belongs to the caller and is freed with g_free once the text is in the string.
  char* text = vips_error_buffer_copy();
  std::string message = text != nullptr ? text : "";
  g_free(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // Falls back to the general text when libvips left nothing but line ends and spaces.
  return message.empty() ? fail(IMAGE_NOT_PROCESSED_TEXT) : Error(message);
}

// libvips appends its messages to a process-wide buffer. Without the clearing, text about this
// picture would turn up in a later vips_failure().
Error not_opened() {
  vips_error_clear();
  return fail(IMAGE_NOT_OPENED_TEXT);
}

// The loader's header pass only: no pixels are decoded yet.
VipsImage* load_header(ImageFormat format, std::span<const std::uint8_t> bytes) {
  // The loaders take a non-const pointer but only read from it. They do not copy the bytes, so the
  // buffer must outlive the returned image until its pixels have been decoded.
  void* data = const_cast<std::uint8_t*>(bytes.data());
  VipsImage* out = nullptr;
  int failed = -1;
  switch (format) {
    case ImageFormat::jpeg:
      failed = vips_jpegload_buffer(data, bytes.size(), &out, nullptr);
      break;
    case ImageFormat::png:
      failed = vips_pngload_buffer(data, bytes.size(), &out, nullptr);
      break;
    case ImageFormat::gif:
      failed = vips_gifload_buffer(data, bytes.size(), &out, nullptr);
      break;
    case ImageFormat::webp:
      failed = vips_webpload_buffer(data, bytes.size(), &out, nullptr);
      break;
    case ImageFormat::bmp:
      // No loader is called for BMP: `failed` stays -1 and the result is null. decode_image()
      // sends that format to decode_bmp().
      break;
  }
  return failed == 0 ? out : nullptr;
}

bool within_limit(const VipsImage* image) {
  // Bands times sample size: 8-bit RGBA gives 4 × 1 = 4 bytes, 16-bit RGBA 4 × 2 = 8.
  const std::uint64_t per_pixel =
      static_cast<std::uint64_t>(image->Bands) * static_cast<std::uint64_t>(vips_format_sizeof(image->BandFmt));
  return decodable_size(static_cast<std::uint64_t>(image->Xsize), static_cast<std::uint64_t>(image->Ysize), per_pixel);
}

Result<Ref> decode_bmp(std::span<const std::uint8_t> bytes) {
  auto pixels = read_bmp(bytes, DECODE_LIMIT_BYTES);
  if (!pixels) return not_opened();
  // The pixels are copied because the reader's buffer is gone when this function returns.
  VipsImage* raw = vips_image_new_from_memory_copy(pixels->pixels.data(), pixels->pixels.size(),
                                                   static_cast<int>(pixels->width), static_cast<int>(pixels->height),
                                                   static_cast<int>(pixels->bands), VIPS_FORMAT_UCHAR);
  if (raw == nullptr) return not_opened();
  Ref in(raw);
  VipsImage* out = nullptr;
  // An image made from plain memory carries no colour meaning; the copy marks it as sRGB so that
  // later colour conversion knows what it starts from.
  if (vips_copy(in.get(), &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0) return not_opened();
  return Ref(out);
}

Result<Ref> decode_loaded(ImageFormat format, std::span<const std::uint8_t> bytes) {
  Ref header(load_header(format, bytes));
  // The judge looked at canvas and frames only; bands and sample size are known from the loader's
  // header, so the memory bound is tested here, before any pixel is decoded.
  if (!header || !within_limit(header.get())) return not_opened();
  VipsImage* rotated = nullptr;
  if (vips_autorot(header.get(), &rotated, nullptr) != 0) return not_opened();
  Ref upright(rotated);
  // Decodes every pixel now, so that a damaged file fails here and not half-way through encoding.
  VipsImage* memory = vips_image_copy_memory(upright.get());
  if (memory == nullptr) return not_opened();
  return Ref(memory);
}

// Steps that each replace the image with a new one, stopping at the first failure.
class Steps {
 public:
  // Takes a reference of its own, so the caller's image survives when the first step replaces it
  // here.
  explicit Steps(VipsImage* start) : current_(start) { g_object_ref(start); }
  template <class F>
  Steps& then(F step) {
    // After a failure the later steps are not run, so the text in libvips's buffer comes from the
    // step that failed.
    if (failed_) return *this;
    VipsImage* out = nullptr;
    if (step(current_.get(), &out) != 0) {
      failed_ = true;
    } else {
      current_.reset(out);
    }
    return *this;
  }
  bool failed() const { return failed_; }
  VipsImage* get() const { return current_.get(); }

 private:
  Ref current_;
  bool failed_ = false;
};

}  // namespace

// The source is left null. It may then be destroyed or assigned to, but width(), height() and
// fitted_jpeg() read through the pointer and must not be called on it.
Image::Image(Image&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}

Image& Image::operator=(Image&& other) noexcept {
  // Without this test a self-move would drop the reference and then keep the stale pointer.
  if (this != &other) {
    if (image_ != nullptr) g_object_unref(image_);
    image_ = std::exchange(other.image_, nullptr);
  }
  return *this;
}

Image::~Image() {
  if (image_ != nullptr) g_object_unref(image_);
}

std::uint32_t Image::width() const noexcept { return static_cast<std::uint32_t>(image_->Xsize); }
std::uint32_t Image::height() const noexcept { return static_cast<std::uint32_t>(image_->Ysize); }

FittedSize fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t side) noexcept {
  // The smaller ratio wins, so both sides fit. 4000 × 3000 in 320: min(0.08, 0.107) = 0.08, giving
  // 320 × 240. For 5000 × 10 in 100 the height comes to 0.2, rounds to 0 and is raised to 1.
  const double ratio = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
  const auto scaled = [&](std::uint32_t length) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(length * ratio)));
  };
  return {scaled(width), scaled(height)};
}

Result<std::vector<std::uint8_t>> Image::fitted_jpeg(std::uint32_t box, int quality) const {
  start_vips();
  const FittedSize size = fit_within(width(), height(), box);
  // Separate scales per axis make the result hit the rounded size: 5000 × 10 to 100 × 1 needs 0.02
  // across but 0.1 down.
  const double hscale = static_cast<double>(size.width) / width();
  const double vscale = static_cast<double>(size.height) / height();

  Steps steps(image_);
  // Colour space and 8-bit samples come first, because 255 is white only on that scale.
  steps.then([](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); })
      .then([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
  if (!steps.failed() && vips_image_hasalpha(steps.get())) {
    VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
    // Flattened before the resize, so that colours hidden under transparent pixels do not bleed
    // into the visible edges.
    steps.then([&](VipsImage* in, VipsImage** out) { return vips_flatten(in, out, "background", white, nullptr); });
    vips_area_unref(VIPS_AREA(white));
  }
  // Whatever is left beyond red, green and blue is dropped, so the encoder gets at most three
  // bands.
  if (!steps.failed() && steps.get()->Bands > 3)
    steps.then([](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 3, nullptr); });
  steps.then([&](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LINEAR, nullptr);
  });
  if (steps.failed()) return vips_failure();

  void* buffer = nullptr;
  std::size_t length = 0;
  // libvips works lazily: much of the pixel work of the steps above runs inside this call, so
  // their errors can surface here too.
  if (vips_jpegsave_buffer(steps.get(), &buffer, &length, "Q", quality, "strip", TRUE, nullptr) != 0)
    return vips_failure();
  const auto* begin = static_cast<const std::uint8_t*>(buffer);
  // The encoder's buffer is libvips's allocation; it is copied out and then released with g_free.
  std::vector<std::uint8_t> jpeg(begin, begin + length);
  g_free(buffer);
  return jpeg;
}

bool decodable_size(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) noexcept {
  if (bytes_per_pixel == 0 || width == 0 || height == 0) return false;
  // Dividing the limits avoids overflow in the products. With height 5000 the pixel bound allows a
  // width of 40,000,000 / 5000 = 8000, so 8001 fails. At 16 bytes per pixel the memory bound is
  // the tighter one: 536,870,912 / 16 / 5000 = 6710.
  return width <= DECODE_MAX_PIXELS / height && width <= DECODE_LIMIT_BYTES / bytes_per_pixel / height;
}

Result<Image> decode_image(std::span<const std::uint8_t> bytes) {
  start_vips();
  // The judge reads the headers before any loader does: only the first frame
  // is decoded, and it must fit the drawing bound.
  const PictureJudgement judged = judge_picture(bytes);
  if (!judged.format) return fail(NOT_AN_IMAGE_TEXT);
  // Only a refusal stops here; a picture judged `still` goes on, since one frame is all that gets
  // decoded.
  if (judged.verdict == Verdict::refuse) return not_opened();
  const ImageFormat format = *judged.format;
  auto decoded = format == ImageFormat::bmp ? decode_bmp(bytes) : decode_loaded(format, bytes);
  if (!decoded) return decoded.error();
  // release() hands the single reference over to the Image, whose destructor drops it.
  return Image(decoded->release());
}

// Reads no pixels, so a GIF with damaged frames can still pass. A refusal clears libvips's
// message, as no caller gets to see it.
bool gif_header_readable(std::span<const std::uint8_t> bytes) {
  start_vips();
  if (sniff_image_format(bytes) != ImageFormat::gif) return false;
  Ref header(load_header(ImageFormat::gif, bytes));
  if (!header) vips_error_clear();
  return header != nullptr;
}

}  // namespace lumbrio::client::media
