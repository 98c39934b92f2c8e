// A fuzz target of the picture judge and of the loaders behind it: the shared
// pictures mutated (their headers above all: sizes, counts, chunk lengths,
// markers), each judged, and what the judge lets through opened by libvips,
// whose canvas must never be larger than the one the judge counted. The run
// is bounded and repeatable (fixed seed); LUMBRIO_PICTURE_FUZZ_RUNS sets its
// length, which `./dev asan` raises.
#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/tests/test_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace lumbrio::client::media::picture_judge_fuzz_test {
namespace {

using testing::Bytes;

constexpr unsigned long DEFAULT_RUNS = 4000;
// Pictures judged at most this large are decoded whole too; larger ones only have their headers opened.
constexpr std::uint64_t DECODE_UP_TO_PIXELS = 250'000;

unsigned long fuzz_runs() {
  const char* set = std::getenv("LUMBRIO_PICTURE_FUZZ_RUNS");
  if (set == nullptr || *set == '\0') return DEFAULT_RUNS;
  return std::strtoul(set, nullptr, 10);
}

std::vector<Bytes> corpus() {
  std::vector<Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(LUMBRIO_PICTURES_DIR)) {
    const auto ext = entry.path().extension();
    if (ext != ".gif" && ext != ".jpg" && ext != ".png" && ext != ".webp" && ext != ".bmp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The bytes that turn sizes, counts and lengths into extremes.
constexpr std::uint8_t INTERESTING[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF, 0x2C, 0x21, 0x3B, 0xD8, 0xDA, 0xC0, 0xC2};

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed), corpus_(corpus()) {}
  bool empty() const { return corpus_.empty(); }

  Bytes next() {
    Bytes b = corpus_[below(corpus_.size())];
    for (std::size_t n = 1 + below(4); n > 0; --n) mutate(b);
    return b;
  }

 private:
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::uint8_t byte() {
    return below(3) == 0 ? static_cast<std::uint8_t>(below(256)) : INTERESTING[below(sizeof INTERESTING)];
  }
  // Mostly in the first 64 bytes, where every header lies.
  std::size_t place(const Bytes& b) { return b.empty() ? 0 : below(below(2) == 0 ? std::min<std::size_t>(64, b.size()) : b.size()); }

  void mutate(Bytes& b) {
    const std::size_t at = place(b);
    switch (below(5)) {
      case 0:
        if (!b.empty()) b[at] = byte();
        break;
      case 1:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), byte());
        break;
      case 2:
        b.resize(at);
        break;
      case 3: {  // repeat a piece: frames and chunks multiply
        const std::size_t length = std::min<std::size_t>(b.size() - std::min(at, b.size()), 1 + below(48));
        const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + length));
        for (std::size_t n = 1 + below(8); n > 0; --n) b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
        break;
      }
      default:
        if (at + 1 < b.size()) b[at] = b[at + 1] = 0xFF;
        break;
    }
  }

  std::mt19937 random_;
  std::vector<Bytes> corpus_;
};


TEST(PictureJudgeFuzz, NoLoaderDrawsOnMoreThanTheJudgeCounted) {
  (void)decode_image(Bytes{});  // starts libvips
  Mutator mutator(20261217);
  ASSERT_FALSE(mutator.empty());
  const unsigned long runs = fuzz_runs();
  for (unsigned long i = 0; i < runs; ++i) {
    Bytes b = mutator.next();
    const PictureJudgement judged = judge_picture(b);
    if (judged.verdict == Verdict::refuse) {
      EXPECT_FALSE(decode_image(b)) << "run " << i;
      continue;
    }
    const std::uint64_t area = std::uint64_t{judged.width} * judged.height;
    ASSERT_LE(area, DRAW_MAX_PIXELS) << "run " << i;
    if (judged.verdict == Verdict::draw) {
      ASSERT_LE(area * judged.frames, DRAW_MAX_PIXELS) << "run " << i;
    }
    const testing::Size loaded = testing::loader_header_size(b);
    ASSERT_LE(std::uint64_t(loaded.width) * std::uint64_t(loaded.height), area) << "run " << i;
    if (area > DECODE_UP_TO_PIXELS) continue;
    if (auto decoded = decode_image(b)) {
      ASSERT_LE(std::uint64_t{decoded->width()} * decoded->height(), area) << "run " << i;
    }
  }
}

}  // namespace
}  // namespace lumbrio::client::media::picture_judge_fuzz_test
