/*
 * Turns a BMP held in memory into packed RGB or RGBA rows, top row first. The header is read and
 * checked first; it decides whether a palette (up to 8 bits), channel masks (16 and 32 bits) or
 * neither (24 bits) is needed, and the pixel rows come last. The small readers and the pixel loop
 * index without checks of their own, so each length check has to stay ahead of the reads it
 * covers.
 */
#include "apps/desktop/client/media/bmp_reader.h"

#include <array>
#include <bit>
#include <limits>

namespace lumbrio::client::media {
namespace {

constexpr std::size_t FILE_HEADER_BYTES = 14;
constexpr std::size_t CORE_HEADER_BYTES = 12;
constexpr std::size_t INFO_HEADER_BYTES = 40;

enum Compression : std::uint32_t { RGB = 0, BITFIELDS = 3, ALPHABITFIELDS = 6 };

// The caller must have checked that at + 1 lies inside the span. Putting the value together byte
// by byte makes it independent of the machine's byte order and of alignment.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  // For the mask 0x7C00 the shift is 10 and max is 31. A zero mask returns early, since
  // countr_zero would give 32 and shifting a 32-bit value that far is undefined.
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  // Rounds to the nearest value: with max 31, a field of 16 gives (16 × 255 + 15) / 31 = 132, and
  // 31 gives 255. The product is taken in 64 bits because a mask may be up to 32 bits wide. A zero
  // mask must not reach the division, as its max is 0.
  std::uint8_t of(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 + max / 2) / max);
  }
};

struct Header {
  std::uint32_t header_bytes = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool top_down = false;
  std::uint32_t bits = 0;
  std::uint32_t compression = RGB;
  std::uint32_t colours_used = 0;
};

Error bad(const char* reason) { return Error(std::string("BMP: ") + reason); }

Result<Header> read_header(std::span<const std::uint8_t> file) {
  // 18 bytes reach just to the end of the header-size field at offset 14. The remaining fields are
  // read only after the whole header is known to fit.
  if (file.size() < FILE_HEADER_BYTES + 4 || file[0] != 'B' || file[1] != 'M') return bad("no BMP header");
  Header h;
  h.header_bytes = le32(file, 14);
  if (h.header_bytes != CORE_HEADER_BYTES && h.header_bytes != INFO_HEADER_BYTES && h.header_bytes != 52 &&
      h.header_bytes != 56 && h.header_bytes != 108 && h.header_bytes != 124)
    return bad("unknown header size");
  if (FILE_HEADER_BYTES + h.header_bytes > file.size()) return bad("header past the end");
  // The 12-byte header has 16-bit sizes and neither a compression nor a colour-count field, so
  // those two keep their defaults: RGB and 0.
  if (h.header_bytes == CORE_HEADER_BYTES) {
    h.width = le16(file, 18);
    h.height = le16(file, 20);
    h.bits = le16(file, 24);
  } else {
    const auto width = static_cast<std::int32_t>(le32(file, 18));
    const auto height = static_cast<std::int32_t>(le32(file, 22));
    // The smallest 32-bit value is refused because its magnitude is 2^31, and the size arithmetic
    // in read_bmp counts on less.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) return bad("bad size");
    h.width = static_cast<std::uint64_t>(width);
    // A negative height means the top row is stored first: -480 becomes 480 rows with top_down
    // set.
    h.top_down = height < 0;
    h.height = static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    h.bits = le16(file, 28);
    h.compression = le32(file, 30);
    h.colours_used = le32(file, 46);
  }
  // The 12-byte header can still bring zeros this far. A width of 0 would make the stride 0, and
  // read_bmp divides by it.
  if (h.width == 0 || h.height == 0) return bad("empty image");
  switch (h.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (h.compression != RGB) return bad("compressed");
      break;
    case 16:
    case 32:
      if (h.compression != RGB && h.compression != BITFIELDS && h.compression != ALPHABITFIELDS)
        return bad("compressed");
      break;
    default:
      return bad("unsupported bit count");
  }
  return h;
}

// Red, green, blue and alpha masks.
Result<std::array<std::uint32_t, 4>> read_masks(std::span<const std::uint8_t> file, const Header& h) {
  if (h.compression == RGB) {
    // Without masks in the file, 16-bit pixels hold 5 bits per channel and 32-bit pixels 8. The
    // alpha mask stays 0, so the spare bits are ignored and the output is RGB.
    if (h.bits == 16) return std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0};
    return std::array<std::uint32_t, 4>{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  }
  // In a 40-byte header the masks follow it; later headers hold them at the same place.
  const std::size_t at = FILE_HEADER_BYTES + INFO_HEADER_BYTES;
  // A 52-byte header ends after three masks; from 56 bytes on there is room for the fourth.
  const bool with_alpha = h.compression == ALPHABITFIELDS || h.header_bytes >= 56;
  const std::size_t count = with_alpha ? 4 : 3;
  if (at + count * 4 > file.size()) return bad("masks past the end");
  std::array<std::uint32_t, 4> masks{};
  for (std::size_t i = 0; i < count; ++i) masks[i] = le32(file, at + i * 4);
  if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) return bad("empty masks");
  return masks;
}

struct Palette {
  std::vector<std::array<std::uint8_t, 3>> colours;  // RGB
};

Result<Palette> read_palette(std::span<const std::uint8_t> file, const Header& h) {
  const std::uint64_t most = std::uint64_t{1} << h.bits;
  // A count of 0 means a full palette: 16 colours at 4 bits. With a 40-byte header those take 64
  // bytes from offset 54.
  const std::uint64_t count = h.colours_used == 0 ? most : h.colours_used;
  if (count > most) return bad("palette too long");
  const std::size_t entry = h.header_bytes == CORE_HEADER_BYTES ? 3 : 4;
  const std::uint64_t at = FILE_HEADER_BYTES + h.header_bytes;
  if (at + count * entry > file.size()) return bad("palette past the end");
  Palette p;
  p.colours.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = static_cast<std::size_t>(at) + i * entry;
    // Entries are stored blue, green, red; the fourth byte of the longer form is not read.
    p.colours[i] = {file[e + 2], file[e + 1], file[e]};
  }
  return p;
}

}  // namespace

Result<BmpPixels> read_bmp(std::span<const std::uint8_t> file, std::uint64_t limit_bytes) {
  auto header = read_header(file);
  if (!header) return header.error();
  const Header& h = *header;

  std::array<std::uint32_t, 4> masks{};
  Palette palette;
  if (h.bits <= 8) {
    auto p = read_palette(file, h);
    if (!p) return p.error();
    palette = std::move(*p);
  } else if (h.bits != 24) {
    auto m = read_masks(file, h);
    if (!m) return m.error();
    masks = *m;
  }
  // Palette and 24-bit files leave all the masks at 0, so they come out with three bands.
  const std::uint32_t bands = masks[3] != 0 ? 4 : 3;

  // Width and height are below 2^31, so neither product can overflow.
  const std::uint64_t stride = (h.width * h.bits + 31) / 32 * 4;
  const std::uint64_t offset = le32(file, 10);
  // The offset is compared first so that the subtraction cannot wrap; the division then gives the
  // number of whole rows the rest of the file holds.
  if (offset > file.size() || h.height > (file.size() - offset) / stride) return bad("pixels past the end");
  if (h.width * h.height > limit_bytes / bands) return bad("over the decoding limit");

  BmpPixels out;
  out.width = static_cast<std::uint32_t>(h.width);
  out.height = static_cast<std::uint32_t>(h.height);
  out.bands = bands;
  out.pixels.resize(static_cast<std::size_t>(h.width * h.height * bands));

  const Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  for (std::uint64_t y = 0; y < h.height; ++y) {
    // Bottom-up files store the last row first: with a height of 2, output row 0 comes from stored
    // row 1.
    const std::uint64_t source_row = h.top_down ? y : h.height - 1 - y;
    const std::uint8_t* row = file.data() + offset + source_row * stride;
    std::uint8_t* dst = out.pixels.data() + y * h.width * bands;
    for (std::uint64_t x = 0; x < h.width; ++x, dst += bands) {
      switch (h.bits) {
        case 1:
        case 4:
        case 8: {
          const std::uint64_t bit = x * h.bits;
          // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2 starts at bit
          // 8 and takes the upper half of byte 1 (shift 4), and x = 3 starts at bit 12 and takes
          // the lower half (shift 0).
          const unsigned shift = 8 - h.bits - static_cast<unsigned>(bit % 8);
          const std::size_t index = (row[bit / 8] >> shift) & ((1u << h.bits) - 1);
          // An index past the palette shows black, as other readers do.
          const auto colour =
              index < palette.colours.size() ? palette.colours[index] : std::array<std::uint8_t, 3>{0, 0, 0};
          dst[0] = colour[0];
          dst[1] = colour[1];
          dst[2] = colour[2];
          break;
        }
        case 24:
          dst[0] = row[x * 3 + 2];
          dst[1] = row[x * 3 + 1];
          dst[2] = row[x * 3];
          break;
        default: {
          const std::uint32_t px =
              h.bits == 16 ? le16({row, static_cast<std::size_t>(stride)}, x * 2)
                           : le32({row, static_cast<std::size_t>(stride)}, x * 4);
          dst[0] = r.of(px);
          dst[1] = g.of(px);
          dst[2] = b.of(px);
          if (bands == 4) dst[3] = a.of(px);
        }
      }
    }
  }
  return out;
}

}  // namespace lumbrio::client::media
