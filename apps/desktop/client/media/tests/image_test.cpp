// The hardened image path: only the four allowed loaders, our BMP reader, and
// the preparation of profile photos.
#include "apps/desktop/client/media/avatar_image.h"
#include "apps/desktop/client/media/bmp_reader.h"
#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/tests/test_images.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

namespace lumbrio::client::media::image_test {
namespace {

using testing::Bytes;
using testing::bytes_of;

// Writes `v` at `at` in little-endian order, as BMP stores its numbers: 54 becomes 36 00 00 00 in
// hex. The four bytes must already exist, since nothing is grown.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 2 × 2 BMP with a 40-byte header and the given bits, compression and pixel rows (as stored).
Bytes small_bmp(std::uint16_t bits, std::uint32_t compression, std::int32_t height, const Bytes& masks,
                const Bytes& rows) {
  // 14 bytes of file header and 40 of info header. Fields not set below stay zero.
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  b.insert(b.end(), masks.begin(), masks.end());
  // The pixel offset, taken after the masks are in place and before the rows: 54 without masks, 66
  // with three and 70 with four.
  put32(b, 10, static_cast<std::uint32_t>(b.size()));
  put32(b, 14, 40);
  put32(b, 18, 2);
  // The cast keeps the bits of a negative height, which marks rows stored from the top: -2 becomes
  // 0xFFFFFFFE.
  put32(b, 22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  // One byte is enough for up to 32 bits per pixel; the high byte of the field stays zero.
  b[28] = static_cast<std::uint8_t>(bits);
  put32(b, 30, compression);
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

TEST(BmpReader, ReadsRowOrdersBitFieldsAndAlpha) {
  // 24 bit, bottom-up: the first stored row is the bottom one. Rows pad to 4 bytes.
  const Bytes bottom_up = small_bmp(24, 0, 2, {}, {0, 0, 255, 0, 0, 255, 0, 0,  //
                                                   255, 0, 0, 255, 0, 0, 0, 0});
  // Pixels are stored blue, green, red and returned red, green, blue without the padding, so 16
  // stored bytes become 12.
  auto a = read_bmp(bottom_up, DECODE_LIMIT_BYTES);
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(a->bands, 3u);
  EXPECT_EQ(a->pixels, (Bytes{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0})) << "top row is blue, bottom red";

  const Bytes top_down = small_bmp(24, 0, -2, {}, {0, 0, 255, 0, 0, 255, 0, 0,  //
                                                   255, 0, 0, 255, 0, 0, 0, 0});
  auto b = read_bmp(top_down, DECODE_LIMIT_BYTES);
  ASSERT_TRUE(b);
  // The same stored rows with a negative height: now the red row is on top.
  EXPECT_EQ(b->pixels, (Bytes{255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}));

  // 16 bit with 5-6-5 masks after the header.
  const Bytes masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  // The pixels are 0xF800 and 0x07E0, all red bits and all green bits. Full 5-bit and 6-bit
  // channels (31 and 63) must both stretch to 255.
  auto c = read_bmp(small_bmp(16, 3, 1, masks565, {0x00, 0xF8, 0xE0, 0x07}), DECODE_LIMIT_BYTES);
  ASSERT_TRUE(c) << c.error().text();
  EXPECT_EQ(c->pixels, (Bytes{255, 0, 0, 0, 255, 0}));

  // 32 bit with an alpha mask.
  const Bytes masks8888 = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF};
  // The masks place blue in the lowest byte and alpha in the highest, so 1, 2, 3, 128 comes out as
  // 3, 2, 1, 128. Colours are not scaled by the alpha.
  auto d = read_bmp(small_bmp(32, 6, 1, masks8888, {1, 2, 3, 128, 4, 5, 6, 255}), DECODE_LIMIT_BYTES);
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->bands, 4u);
  EXPECT_EQ(d->pixels, (Bytes{3, 2, 1, 128, 6, 5, 4, 255}));
}

TEST(BmpReader, RefusesWhatItCannotReadSafely) {
  // Two padded rows of 8 bytes, exactly what the 24-bit picture needs, so each case below fails
  // for its own reason.
  const Bytes rows(16, 0);
  Bytes huge = small_bmp(24, 0, 2, {}, rows);
  // Width and height both become 2,147,483,647. Their product needs 62 bits, so a size worked out
  // in 32 bits would wrap.
  put32(huge, 18, 0x7FFFFFFF);
  put32(huge, 22, 0x7FFFFFFF);
  Bytes past_end = small_bmp(24, 0, 2, {}, rows);
  // The file is 70 bytes long, far short of this offset.
  put32(past_end, 10, 1000);
  struct Case {
    Bytes file;
    std::uint64_t limit;
    const char* proves;
  };
  // The limit of 11 is one byte under the decoded size, 2 × 2 × 3 = 12. In the case without masks,
  // the compression value promises them but the pixel offset of 54 leaves no room.
  const Case cases[] = {
      {small_bmp(8, 1, 2, {}, rows), DECODE_LIMIT_BYTES, "RLE8"},
      {small_bmp(4, 2, 2, {}, rows), DECODE_LIMIT_BYTES, "RLE4"},
      {small_bmp(24, 0, 2, {}, Bytes(15, 0)), DECODE_LIMIT_BYTES, "one byte of pixels missing"},
      {huge, DECODE_LIMIT_BYTES, "a size that no file of this length holds"},
      {past_end, DECODE_LIMIT_BYTES, "pixel offset past the end"},
      {small_bmp(24, 0, 2, {}, rows), 11, "over the caller's limit"},
      {small_bmp(16, 3, 2, {}, rows), DECODE_LIMIT_BYTES, "bit-field masks missing"},
      {small_bmp(24, 0, 0, {}, rows), DECODE_LIMIT_BYTES, "no rows"},
      {bytes_of("BM"), DECODE_LIMIT_BYTES, "only the magic"},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_bmp(c.file, c.limit)) << c.proves;
}

TEST(Image, OnlyTheAllowedLoadersRun) {
  EXPECT_EQ(testing::decoded_size(testing::png_image(7, 5)), (testing::Size{7, 5}));
  // Formats libvips could read through its other loaders are refused up front.
  auto tiff = decode_image(bytes_of(std::string("II*\0", 4)));
  ASSERT_FALSE(tiff);
  EXPECT_EQ(tiff.error().text(), "bu dosya bir görsel değil veya desteklenmiyor");
  // The generic entry points refuse every blocked loader, whatever the bytes say.
  VipsImage* out = nullptr;
  const Bytes svg = bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>");
  // libvips reports failure with a non-zero return. The cast is needed because its C interface
  // takes a non-const pointer, and the final null ends the option list.
  EXPECT_NE(vips_svgload_buffer(const_cast<std::uint8_t*>(svg.data()), svg.size(), &out, nullptr), 0);
  // libvips collects messages in a shared buffer, so this failure would otherwise show up in a
  // later error text.
  vips_error_clear();
}

// A few kilobytes of PNG or JPEG can name a picture of billions of pixels:
// the header's size decides before a pixel is decoded.
TEST(Image, RefusesMoreThanFortyMegapixelsByTheHeader) {
  // 8000 × 5000 is exactly 40,000,000 and passes; one more row fails even at one byte per pixel.
  // 4000 × 4000 is 16 megapixels but needs 768,000,000 bytes at 48 each. 2^33 × 2^33 is 2^66,
  // which wraps to 0 in 64 bits and would look small if multiplied unchecked.
  const struct {
    const char* proves;
    std::uint64_t width, height, per_pixel;
    bool decodable;
  } rows[] = {
      {"forty megapixels exactly", 8000, 5000, 4, true},
      {"one row more", 8000, 5001, 1, false},
      {"few pixels but past the memory limit", 4000, 4000, 48, false},
      {"a side of nothing", 0, 10, 3, false},
      {"sizes whose product overflows", 1ULL << 33, 1ULL << 33, 3, false},
  };
  for (const auto& r : rows) EXPECT_EQ(decodable_size(r.width, r.height, r.per_pixel), r.decodable) << r.proves;
  // 400 megapixels by its header, ten times the bound.
  auto bomb = decode_image(testing::png_header_only(20000, 20000));
  ASSERT_FALSE(bomb);
  EXPECT_EQ(bomb.error().text(), "görsel açılamadı");
}

TEST(Image, FitsWithinABox) {
  EXPECT_EQ(fit_within(100, 50, 320), (FittedSize{320, 160}));
  EXPECT_EQ(fit_within(300, 200, 640), (FittedSize{640, 427}));
  EXPECT_EQ(fit_within(1, 10'000, 320), (FittedSize{1, 320})) << "each side at least one pixel";
}

TEST(AvatarImage, KeepsSmallGifsAndRewritesEverythingElse) {
  // Under the 4 MB allowed for a GIF, so the bytes pass through without being encoded again.
  const Bytes gif = testing::gif_of_size(3'000'000);
  auto kept = process_avatar_image(gif);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->file_name, "avatar.gif");
  EXPECT_EQ(kept->bytes, gif) << "byte for byte";

  auto photo = process_avatar_image(testing::png_image(300, 200));
  ASSERT_TRUE(photo) << photo.error().text();
  EXPECT_EQ(photo->file_name, "avatar.jpg");
  EXPECT_EQ(testing::decoded_size(photo->bytes), (testing::Size{640, 427}));

  // Orientation 6 is a quarter turn, so the upright picture is 200 × 300. The turn has to come
  // before the fitting for the result to be 427 × 640.
  auto camera = process_avatar_image(testing::jpeg_image(300, 200, 6));
  ASSERT_TRUE(camera);
  EXPECT_TRUE(testing::has_exif(testing::jpeg_image(300, 200, 6))) << "the source carries EXIF";
  EXPECT_FALSE(testing::has_exif(camera->bytes)) << "no EXIF leaves with the photo";
  EXPECT_EQ(testing::decoded_size(camera->bytes), (testing::Size{427, 640})) << "turned upright";

  struct Case {
    Bytes bytes;
    const char* error;
  };
  // 26,214,401 bytes is one more than 25 MiB. Those zero bytes are no picture either, so the
  // expected text shows that the size is checked before the format. The broken GIF and JPEG have a
  // valid signature and therefore fail at opening, not as an unsupported format.
  const Case refused[] = {
      {testing::gif_of_size(5'000'000), "hareketli profil fotoğrafı (GIF) en fazla 4 MB olabilir"},
      {bytes_of("GIF89a broken"), "GIF açılamadı"},
      {Bytes(26'214'401, 0), "görsel çok büyük"},
      {bytes_of("%PDF-1.4"), "bu dosya bir görsel değil veya desteklenmiyor"},
      {bytes_of("\xFF\xD8\xFF\xE0 broken"), "görsel açılamadı"},
      {testing::png_header_only(60'000, 60'000), "görsel açılamadı"},
  };
  for (const Case& c : refused) {
    auto result = process_avatar_image(c.bytes);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error().text(), c.error);
  }
}

}  // namespace
}  // namespace lumbrio::client::media::image_test
