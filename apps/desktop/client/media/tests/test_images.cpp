/*
 * Builds small pictures in memory for the media tests and measures what the decoders make of them.
 * The PNG, JPEG, GIF and WebP pictures start as one libvips gradient that is encoded into a buffer
 * and copied into Bytes, while BMPs and the bare PNG header are written byte by byte, so that
 * their fields can be set freely. libvips has to be running before its functions are called; a
 * throwaway decode_image call sees to that. A failing encoder throws, whereas a picture that
 * cannot be measured gives a zero size.
 */
#include "apps/desktop/client/media/tests/test_images.h"

#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/image_format.h"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace lumbrio::client::media::testing {
namespace {

// libvips images are reference counted GObjects: dropping a Ref gives up one reference, and the
// image lives on while another image still uses it.
struct Unref {
  void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using Ref = std::unique_ptr<VipsImage, Unref>;

// A gradient, so that encoders have something to compress.
Ref picture(int width, int height, int bands) {
  // decode_image starts libvips; a throwaway call makes sure it has run.
  (void)decode_image({});
  // vips_xyz makes a two-band image holding the x and y of each pixel. Their mean is the grey
  // value, so pixel (10, 20) becomes 15, and the cast to bytes clips at 255 where x + y passes
  // 510.
  VipsImage* xyz = nullptr;
  if (vips_xyz(&xyz, width, height, nullptr) != 0) throw std::runtime_error("vips_xyz");
  Ref coords(xyz);
  VipsImage* sum = nullptr;
  VipsImage* wide = nullptr;
  vips_bandmean(coords.get(), &sum, nullptr);
  Ref mean(sum);
  vips_cast_uchar(mean.get(), &wide, nullptr);
  Ref grey(wide);
  // The same grey image is listed once per band. These are borrowed pointers, so grey must live
  // until the join has taken its own references. With four bands the last one, the alpha, is the
  // gradient too.
  std::vector<VipsImage*> copies(static_cast<std::size_t>(bands), grey.get());
  VipsImage* joined = nullptr;
  if (vips_bandjoin(copies.data(), &joined, bands, nullptr) != 0) throw std::runtime_error("vips_bandjoin");
  // The sRGB tag has the savers treat the bands as colour. The copy holds its own reference to
  // joined, so ours can be released right after.
  VipsImage* tagged = nullptr;
  vips_copy(joined, &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
  g_object_unref(joined);
  return Ref(tagged);
}

// Takes over a buffer allocated by a libvips saver: the bytes are copied out and the buffer is
// freed with g_free, so the caller must not use it again.
Bytes take(void* buffer, std::size_t length) {
  const auto* begin = static_cast<const std::uint8_t*>(buffer);
  Bytes out(begin, begin + length);
  g_free(buffer);
  return out;
}

// BMP fields are little-endian and lie at fixed offsets, so these helpers overwrite bytes in
// place. The value 1078 (0x0436) is stored as 36 04.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// The CRC that PNG chunks carry, worked out bit by bit. The term 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void be32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers type and data. The start is kept as an
// index because the inserts may move the buffer.
void chunk(Bytes& png, std::string_view type, const Bytes& data) {
  be32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  be32(png, crc32(png.data() + start, png.size() - start));
}

Bytes bmp(int width, int height, int bits) {
  const std::uint32_t palette = bits == 8 ? 256 * 4 : 0;
  // Rows are padded to a multiple of four bytes: 30 pixels of 8 bits are 240 bits, (240 + 31) / 32
  // = 8 words, so 32 bytes. The pixels begin at 54, or at 1078 after a palette of 256 entries.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
  const std::uint32_t offset = 14 + 40 + palette;
  Bytes b(offset + stride * static_cast<std::uint32_t>(height), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  put32(b, 10, offset);
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(width));
  put32(b, 22, static_cast<std::uint32_t>(height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<std::uint32_t>(bits));
  for (std::uint32_t i = 0; i < palette / 4; ++i) {
    b[54 + i * 4] = static_cast<std::uint8_t>(i);          // blue
    b[54 + i * 4 + 1] = static_cast<std::uint8_t>(255 - i);  // green
    b[54 + i * 4 + 2] = static_cast<std::uint8_t>(i / 2);    // red
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * bits / 8; ++x)
      b[offset + static_cast<std::uint32_t>(y) * stride + static_cast<std::uint32_t>(x)] =
          static_cast<std::uint8_t>(x + y);
  return b;
}

}  // namespace

Bytes png_image(int width, int height, bool alpha) {
  Ref image = picture(width, height, alpha ? 4 : 3);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_pngsave_buffer(image.get(), &buffer, &length, nullptr) != 0) throw std::runtime_error("pngsave");
  return take(buffer, length);
}

// The orientation is written as metadata and the pixels are not turned: a 100 x 50 picture with
// orientation 6 is stored as 100 x 50 and shown as 50 x 100.
Bytes jpeg_image(int width, int height, int orientation) {
  Ref image = picture(width, height, 3);
  vips_image_set_int(image.get(), VIPS_META_ORIENTATION, orientation);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_jpegsave_buffer(image.get(), &buffer, &length, nullptr) != 0) throw std::runtime_error("jpegsave");
  return take(buffer, length);
}

Bytes gif_image(int width, int height) {
  Ref image = picture(width, height, 3);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_gifsave_buffer(image.get(), &buffer, &length, nullptr) != 0) throw std::runtime_error("gifsave");
  return take(buffer, length);
}

Bytes webp_image(int width, int height) {
  Ref image = picture(width, height, 4);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_webpsave_buffer(image.get(), &buffer, &length, nullptr) != 0) throw std::runtime_error("webpsave");
  return take(buffer, length);
}

Bytes gif_of_size(std::size_t size) {
  Bytes gif = gif_image(4, 4);
  gif.pop_back();  // the trailer, put back at the end
  // A comment extension: 0x21 0xFE, sub-blocks of up to 255 bytes, a zero block.
  gif.push_back(0x21);
  gif.push_back(0xFE);
  // Each full sub-block adds 256 bytes, and two are kept free for the zero block and the trailer.
  // The result ends up to 255 bytes short of size and never above it, unless the small GIF was
  // already larger.
  while (gif.size() + 256 + 2 <= size) {
    gif.push_back(255);
    gif.insert(gif.end(), 255, 'x');
  }
  gif.push_back(0);
  gif.push_back(0x3B);
  return gif;
}

Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
  Bytes png = bytes_of("\x89PNG\r\n\x1A\n");
  Bytes ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  chunk(png, "IHDR", ihdr);
  // Ten zero bytes, deflated: enough for a loader to accept the header.
  chunk(png, "IDAT", {120, 156, 99, 96, 128, 1, 0, 0, 10, 0, 1});
  chunk(png, "IEND", {});
  return png;
}

Bytes bmp_24(int width, int height) { return bmp(width, height, 24); }
Bytes bmp_palette(int width, int height) { return bmp(width, height, 8); }

// Bytes that do not decode give 0 x 0, so a comparison with an expected size fails instead of the
// helper.
Size decoded_size(const Bytes& bytes) {
  auto image = decode_image(bytes);
  if (!image) return {};
  return {static_cast<int>(image->width()), static_cast<int>(image->height())};
}

Size loader_header_size(const Bytes& bytes) {
  (void)decode_image(Bytes{});  // starts libvips
  VipsImage* out = nullptr;
  int failed = -1;
  // An unknown format is sent down the BMP path, which returns a zero size: BMPs are not given to
  // a libvips loader here.
  switch (sniff_image_format(bytes).value_or(ImageFormat::bmp)) {
    case ImageFormat::jpeg:
      failed = vips_jpegload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &out, nullptr);
      break;
    case ImageFormat::png:
      failed = vips_pngload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &out, nullptr);
      break;
    case ImageFormat::gif:
      failed = vips_gifload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &out, nullptr);
      break;
    case ImageFormat::webp:
      failed = vips_webpload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &out, nullptr);
      break;
    case ImageFormat::bmp:
      return {};
  }
  if (failed != 0) {
    // libvips appends messages to a shared error buffer, so a long fuzz run would pile them up if
    // they were not cleared.
    vips_error_clear();
    return {};
  }
  // The loader has read the header by now and pixels are decoded on demand, so huge dimensions can
  // be read cheaply. They must be copied before the image is released.
  const Size size{out->Xsize, out->Ysize};
  g_object_unref(out);
  return size;
}

bool has_exif(const Bytes& jpeg) {
  // The explicit length keeps the two zero bytes; built from the bare literal, the view would end
  // after "Exif".
  static constexpr std::string_view EXIF = std::string_view("Exif\0\0", 6);
  return std::search(jpeg.begin(), jpeg.end(), EXIF.begin(), EXIF.end()) != jpeg.end();
}

}  // namespace lumbrio::client::media::testing
