// Sealing and opening files: size limit, names and types, thumbnails through
// the hardened image path, the digest and key checks, and the cleaning of
// FileRefs from peers.
#include "apps/desktop/client/media/file_name.h"
#include "apps/desktop/client/media/mime_types.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/store/base64.h"
#include "base/tests/utf8_cases.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <string>

namespace lumbrio::client::media {
namespace {

using testing::Bytes;
using testing::bytes_of;

// The limit is inclusive and counts the plain bytes: ref.size stays at FILE_MAX_BYTES while the
// sealed bytes come out 16 longer. One more plain byte is refused.
TEST(SealFile, AcceptsTheLimitAndRefusesOneByteMore) {
  Bytes file(FILE_MAX_BYTES, 7);
  auto sealed = seal_file(file, "big.bin");
  ASSERT_TRUE(sealed) << sealed.error().text();
  EXPECT_EQ(sealed->sealed.size(), FILE_MAX_BYTES + 16);
  EXPECT_EQ(sealed->ref.size, FILE_MAX_BYTES);
  file.push_back(7);
  auto refused = seal_file(file, "big.bin");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "dosya çok büyük (en fazla 99 MB)");
}

TEST(SealFile, CleansTheNameAndTakesTheTypeFromIt) {
  struct Case {
    const char* given;
    const char* name;
    const char* mime;
    const char* proves;
  };
  // The rows fix the order of cleaning. White space at the ends goes first, then dots at the ends,
  // with no second pass: "  ses.m4a.  " becomes "ses.m4a.", then "ses.m4a", while ". x ." has no
  // outer white space, loses its dots and keeps the spaces they covered. A name left empty becomes
  // "dosya". The literal with control characters is split into pieces because a hex escape takes
  // in every hex digit that follows, so \x01 directly before b would be read as one escape.
  const Case cases[] = {
      {"C:\\Users\\ayse\\rapor?.pdf", "rapor.pdf", "application/pdf", "last Windows segment, no question mark"},
      {"a/b/c.txt", "c.txt", "text/plain", "last slash segment"},
      {"  ...  ", "dosya", "application/octet-stream", "only dots and spaces"},
      {". x .", " x ", "application/octet-stream", "space uncovered by the dots is kept"},
      {".profile", "profile", "application/octet-stream", "the leading dot goes; no extension is left"},
      {"FOTO.JPG", "FOTO.JPG", "image/jpeg", "extension case ignored"},
      {"a\x01" "b\x7f" "c\xc2\x85" "d<>|*\":.png", "abcd.png", "image/png", "control, C1 and refused characters"},
      {"  ses.m4a.  ", "ses.m4a", "audio/m4a", "white space, then trailing dots"},
      {"", "dosya", "application/octet-stream", "empty"},
      {"rapor\u202Efdp.exe", "raporfdp.exe", "application/octet-stream", "a right-to-left override shows the real extension"},
      {"a\u200Eb\u200Fc\u202Ad\u202Be\u202Cf\u202Dg\u2066h\u2067i\u2068j\u2069.txt", "abcdefghij.txt", "text/plain",
       "every direction mark, embedding, override and isolate"},
      {"\u2065\u2010\u202F.txt", "\u2065\u2010\u202F.txt", "text/plain", "their neighbours stay"},
  };
  for (const Case& c : cases) {
    auto sealed = seal_file(bytes_of("x"), c.given);
    ASSERT_TRUE(sealed) << c.proves;
    EXPECT_EQ(sealed->ref.name, c.name) << c.proves;
    EXPECT_EQ(sealed->ref.mime, c.mime) << c.proves;
  }
  // The cut keeps the first 120 characters and does not save the extension, so the ".txt" is lost
  // here.
  EXPECT_EQ(sanitize_file_name(std::string(130, 'a') + ".txt"), std::string(120, 'a'));
  // The input has 121 characters in 122 bytes, as ç takes two bytes in UTF-8. A cut at 120 bytes
  // would split the ç; counting characters keeps it whole and drops the x.
  EXPECT_EQ(sanitize_file_name(std::string(119, 'a') + "çx"), std::string(119, 'a') + "ç") << "counts characters";
}

TEST(SealFile, NameIsDecodedStrictlyBeforeItIsCleaned) {
  // The cases come from a table in base, which holds for each byte sequence the file name expected
  // after decoding and cleaning.
  for (const auto& row : utf8_cases::rows()) EXPECT_EQ(sanitize_file_name(row.bytes), row.file_name) << row.what;
}

TEST(MimeTypes, TellingRows) {
  // Extensions without a type of their own, such as exe, psd and nosuchext, fall back to
  // application/octet-stream. The svg rows get a picture type although the thumbnail test expects
  // SVG never to be decoded: the type by name and the decision to decode are separate.
  const std::pair<const char*, const char*> rows[] = {
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},       {"jpe", "image/jpeg"},
      {"jfif", "image/jpeg"},       {"png", "image/png"},         {"gif", "image/gif"},
      {"webp", "image/webp"},       {"svg", "image/svg+xml"},     {"svgz", "image/svg+xml"},
      {"heic", "image/heic"},       {"bmp", "image/bmp"},         {"mp4", "video/mp4"},
      {"webm", "video/webm"},       {"mov", "video/quicktime"},   {"mkv", "video/x-matroska"},
      {"mp3", "audio/mpeg"},        {"ogg", "audio/ogg"},         {"oga", "audio/ogg"},
      {"opus", "audio/ogg"},        {"weba", "audio/webm"},       {"m4a", "audio/m4a"},
      {"wav", "audio/wav"},         {"pdf", "application/pdf"},   {"txt", "text/plain"},
      {"zip", "application/zip"},   {"exe", "application/octet-stream"},
      {"psd", "application/octet-stream"},                        {"mp2", "audio/mpeg"},
      {"nosuchext", "application/octet-stream"},
  };
  for (const auto& [ext, mime] : rows) EXPECT_EQ(mime_for_name(std::string("f.") + ext), mime) << ext;
}

// The width and height are those expected in the FileRef, after orientation is applied; thumb_size
// is that of the JPEG thumbnail itself. All stay zero where no thumbnail is expected.
struct ThumbCase {
  Bytes bytes;
  const char* name;
  bool thumb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  testing::Size thumb_size = {};
  const char* proves = "";
};

TEST(SealFile, ThumbnailsComeOnlyFromPicturesThatDecode) {
  // A 24-bit row 40 pixels wide takes 120 bytes, so the file has 54 + 30 * 120 = 3654 bytes.
  // Cutting 100 leaves the header whole and the last stored row with 20 of its 120 bytes.
  Bytes truncated_bmp = testing::bmp_24(40, 30);
  truncated_bmp.resize(truncated_bmp.size() - 100);
  // The thumbnail fits a box of 320 by 320 with its proportions kept, and small pictures grow to
  // reach it: 100 x 50 is scaled by 3.2 to 320 x 160, and 40 x 30 by 8 to 320 x 240. The rows
  // without a thumbnail cover both ways to miss one: bytes that do not decode, and good picture
  // bytes under a name that is not a picture's.
  const ThumbCase cases[] = {
      {testing::png_image(100, 50), "p.png", true, 100, 50, {320, 160}, "a small picture is enlarged to the box"},
      {testing::png_image(100, 50, true), "a.png", true, 100, 50, {320, 160}, "alpha is flattened"},
      {testing::jpeg_image(100, 50, 6), "r.jpg", true, 50, 100, {160, 320}, "orientation 6 swaps the sides"},
      {testing::gif_image(30, 60), "g.gif", true, 30, 60, {160, 320}, "GIF"},
      {testing::bmp_24(40, 30), "b.bmp", true, 40, 30, {320, 240}, "24-bit BMP through our reader"},
      {testing::bmp_palette(30, 40), "c.bmp", true, 30, 40, {240, 320}, "palette BMP"},
      {bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>"), "v.svg", false, 0, 0, {},
       "SVG is never decoded"},
      {bytes_of("\xFF\xD8\xFF\xE0 this is no jpeg at all"), "d.jpg", false, 0, 0, {}, "damaged JPEG"},
      {testing::png_header_only(60'000, 60'000), "h.png", false, 0, 0, {}, "a header past the decoding limit"},
      {truncated_bmp, "t.bmp", false, 0, 0, {}, "rows past the end of a BMP"},
      {bytes_of(std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0')), "tiff.jpg", false, 0, 0, {},
       "TIFF named .jpg"},
      {bytes_of(std::string("8BPS\0\x01", 6) + std::string(64, '\0')), "psd.jpg", false, 0, 0, {}, "PSD named .jpg"},
      {testing::png_image(100, 50), "p.txt", false, 0, 0, {}, "not named as a picture"},
  };
  for (const ThumbCase& c : cases) {
    auto sealed = seal_file(c.bytes, c.name);
    // Sealing has to succeed in the rows without a thumbnail too: a picture that does not decode
    // is still a file that can be sent.
    ASSERT_TRUE(sealed) << c.proves;
    const proto::FileRef& ref = sealed->ref;
    ASSERT_EQ(ref.thumb.has_value(), c.thumb) << c.proves;
    // Without a thumbnail the ref must not carry a size either, and the loop moves on before the
    // empty thumb would be dereferenced.
    if (!c.thumb) {
      EXPECT_FALSE(ref.width || ref.height) << c.proves;
      continue;
    }
    EXPECT_EQ(ref.width, c.width) << c.proves;
    EXPECT_EQ(ref.height, c.height) << c.proves;
    auto jpeg = store::decode_base64(*ref.thumb);
    ASSERT_TRUE(jpeg) << c.proves;
    const Bytes thumb(jpeg->data(), jpeg->data() + jpeg->size());
    // The thumbnail is decoded again to measure it. Since it may hold no Exif, the turn for
    // orientation 6 must already be in its pixels: the 100 x 50 source has to give 160 x 320.
    EXPECT_EQ(testing::decoded_size(thumb), c.thumb_size) << c.proves;
    EXPECT_FALSE(testing::has_exif(thumb)) << c.proves;
  }
  // The 60,000 × 60,000 header was refused before any pixel memory was taken.
  EXPECT_LT(vips_tracked_get_mem_highwater(), 256u << 20);
}

TEST(SealFile, OpensWithItsOwnRefOnly) {
  const Bytes file = bytes_of("gizli belge");
  auto sealed = seal_file(file, "a.txt");
  ASSERT_TRUE(sealed);
  const proto::FileRef& ref = sealed->ref;
  // Key and nonce are held as base64 text, so these are counts of characters: the 32 of the nonce
  // carry at most 24 bytes.
  EXPECT_EQ(ref.key.size(), 44u);
  EXPECT_EQ(ref.nonce.size(), 32u);
  // The digest covers the sealed bytes, not the plain ones, so it can be checked before anything
  // is decrypted.
  EXPECT_EQ(ref.sha256, sha256_hex(sealed->sealed));
  // Sealing leaves the blob id empty; sanitize_file_ref, in contrast, demands one of 32 bytes, so
  // a fresh ref does not pass it until the id is filled in.
  EXPECT_TRUE(ref.blob.empty());
  auto plain = decrypt_file(ref, sealed->sealed);
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_EQ(plain->view(), "gizli belge");

  // The same content under the same name is sealed a second time; its key also serves below as a
  // well-formed key that does not belong to the first file.
  auto other = seal_file(file, "a.txt");
  ASSERT_TRUE(other);
  EXPECT_NE(other->ref.key, ref.key) << "a fresh key per file";

  // Each variant spoils one thing, so that each check in decrypt_file is reached by itself. The
  // wrong key leaves the digest valid and fails in the decryption; "AAAA" is good base64 but
  // decodes to just 3 bytes; "!!" is not base64 at all.
  Bytes changed = sealed->sealed;
  changed[3] ^= 1;
  proto::FileRef wrong_key = ref;
  wrong_key.key = other->ref.key;
  proto::FileRef short_key = ref;
  short_key.key = "AAAA";
  proto::FileRef bad_base64 = ref;
  bad_base64.nonce = "!!";
  // The table points at the refs and bytes above instead of copying them, so those locals must
  // outlive it.
  struct Case {
    const proto::FileRef* ref;
    const Bytes* sealed;
    const char* error;
    const char* proves;
  };
  const Case cases[] = {
      {&ref, &changed, "dosya bozuk veya değiştirilmiş", "a changed byte fails the digest first"},
      {&wrong_key, &sealed->sealed, "dosya çözülemedi", "right digest, wrong key"},
      {&short_key, &sealed->sealed, "geçersiz dosya anahtarı", "a key of the wrong length"},
      {&bad_base64, &sealed->sealed, "geçersiz base64 metni", "the decoder's own text"},
  };
  for (const Case& c : cases) {
    auto opened = decrypt_file(*c.ref, *c.sealed);
    ASSERT_FALSE(opened) << c.proves;
    EXPECT_EQ(opened.error().text(), c.error) << c.proves;
  }
}

// Thumbnails of the largest size a peer may send: a JPEG, a PNG, and a JPEG
// whose frame header names 60000 × 60000.
std::string thumb_text(Bytes picture) {
  // Four base64 characters carry three bytes, so this many bytes encode to the full limit without
  // padding when the limit is a multiple of four: 8 characters would need 6 bytes. The zeros are
  // appended after the end of the picture. The picture has to be shorter than this, because resize
  // would otherwise cut it.
  picture.resize(THUMB_MAX_CHARS / 4 * 3, 0);
  return std::string(store::encode_base64(picture).view());
}
// The text is built on first use and then kept. A function gives the lambdas in the table below
// access to it: they are stored as plain function pointers and so cannot capture a local variable.
const std::string& jpeg_thumb() {
  static const std::string text = thumb_text(testing::jpeg_image(16, 16));
  return text;
}
const std::string& png_thumb() {
  static const std::string text = thumb_text(testing::png_image(16, 16));
  return text;
}
const std::string& huge_jpeg_thumb() {
  static const std::string text = [] {
    Bytes jpeg = testing::jpeg_image(16, 16);
    // From the 0xFF of the frame header, the marker takes two bytes, the segment length two and
    // the precision one. The height is therefore at i + 5 and the width at i + 7, both high byte
    // first. The bound i + 9 keeps the last write, at i + 8, inside the picture.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
      if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC0) continue;
      jpeg[i + 5] = jpeg[i + 7] = 0xEA;  // 60000 = 0xEA60
      jpeg[i + 6] = jpeg[i + 8] = 0x60;
      break;
    }
    return thumb_text(jpeg);
  }();
  return text;
}

TEST(SanitizeFileRef, RefusesBadShapesAndCleansTheRest) {
  // A ref that passes unchanged. The cases below start from a copy, so whatever differs afterwards
  // comes from the one field they touch.
  proto::FileRef good;
  good.blob = std::string(32, 'b');
  good.sha256 = std::string(64, 'a');
  good.size = 10;
  good.name = "x.txt";
  good.mime = "text/plain";

  struct Refused {
    void (*spoil)(proto::FileRef&);
    const char* proves;
  };
  const Refused refused[] = {
      {[](proto::FileRef& r) { r.size = FILE_MAX_BYTES + 1; }, "too large"},
      {[](proto::FileRef& r) { r.blob = "short"; }, "blob id not 32 bytes"},
      {[](proto::FileRef& r) { r.sha256.pop_back(); }, "digest not 64 bytes"},
  };
  for (const Refused& c : refused) {
    proto::FileRef ref = good;
    c.spoil(ref);
    // This name would be cleaned to "b" in an accepted ref. Finding it still "a/b" shows that the
    // shape is checked before any field is rewritten.
    ref.name = "a/b";
    const proto::FileRef before = ref;
    auto result = sanitize_file_ref(ref);
    ASSERT_FALSE(result) << c.proves;
    EXPECT_EQ(result.error().text(), "geçersiz dosya bilgisi");
    EXPECT_EQ(ref, before) << "left alone: " << c.proves;
  }

  struct Cleaned {
    void (*given)(proto::FileRef&);
    void (*expected)(proto::FileRef&);
    const char* proves;
  };
  // Both functions start from the same good ref, and expected names just what should still differ
  // from it. An empty expected therefore means that the spoiled field is cleared while the ref is
  // accepted. The waveform of 132 characters is valid base64 for 99 bytes, so that row fails by
  // length and not by form.
  const Cleaned cleaned[] = {
      {[](proto::FileRef& r) { r.thumb = std::string(60'000, 'A'); }, [](proto::FileRef&) {},
       "an oversized thumbnail goes, the rest stays"},
      {[](proto::FileRef& r) { r.thumb = jpeg_thumb(); }, [](proto::FileRef& r) { r.thumb = jpeg_thumb(); },
       "a JPEG thumbnail at the limit stays"},
      {[](proto::FileRef& r) { r.thumb = png_thumb(); }, [](proto::FileRef&) {}, "a thumbnail that is no JPEG goes"},
      {[](proto::FileRef& r) { r.thumb = huge_jpeg_thumb(); }, [](proto::FileRef&) {},
       "a thumbnail past the drawing bound goes"},
      {[](proto::FileRef& r) {
         r.voice = true;
         r.mime = "video/webm";
       },
       [](proto::FileRef& r) { r.mime = "video/webm"; }, "voice only for audio"},
      {[](proto::FileRef& r) {
         r.voice = true;
         r.mime = "audio/ogg";
       },
       [](proto::FileRef& r) {
         r.voice = true;
         r.mime = "audio/ogg";
       },
       "voice kept for audio"},
      {[](proto::FileRef& r) { r.mime = " text/\tpl ain\x01"; }, [](proto::FileRef& r) { r.mime = "text/plain"; },
       "mime keeps printable characters only"},
      {[](proto::FileRef& r) { r.mime = std::string(150, 'm'); },
       [](proto::FileRef& r) { r.mime = std::string(100, 'm'); }, "mime cut at 100"},
      {[](proto::FileRef& r) { r.waveform = "not base64!"; }, [](proto::FileRef&) {}, "invalid waveform goes"},
      {[](proto::FileRef& r) { r.waveform = std::string(132, 'A'); }, [](proto::FileRef&) {}, "long waveform goes"},
      {[](proto::FileRef& r) { r.waveform = "AAEC"; }, [](proto::FileRef& r) { r.waveform = "AAEC"; },
       "valid waveform stays"},
      {[](proto::FileRef& r) { r.duration_ms = DURATION_MAX_MS + 1; }, [](proto::FileRef&) {}, "long duration goes"},
      {[](proto::FileRef& r) { r.name = "..\\..\\evil?.exe"; }, [](proto::FileRef& r) { r.name = "evil.exe"; },
       "name cleaned again"},
  };
  for (const Cleaned& c : cleaned) {
    proto::FileRef ref = good;
    c.given(ref);
    proto::FileRef expected = good;
    c.expected(expected);
    // The ref is cleaned in place and the result only tells success, so the comparison below looks
    // at the ref that was passed in.
    ASSERT_TRUE(sanitize_file_ref(ref)) << c.proves;
    EXPECT_EQ(ref, expected) << c.proves;
  }
}

}  // namespace
}  // namespace lumbrio::client::media
