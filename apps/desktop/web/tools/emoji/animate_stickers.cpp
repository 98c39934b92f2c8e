// Makes the built-in stickers move, at build time: each emoji picture the page
// ships (public/stickers/noto/{cp}.webp, a still drawn from Noto Color Emoji)
// becomes a short loop of motion, written over the still's copy in the built
// page. Each emoji gets one of a few motions, chosen by its code points, so a
// row of them does not move in step. Nothing is fetched; libvips draws and
// encodes.
//
//   animate_stickers SOURCE_DIR OUT_DIR
#include "proto/json_codec.h"

#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace lumbrio::emoji {
struct Entry {
  std::string e;
  std::string cp;
};
}  // namespace lumbrio::emoji

namespace lumbrio::proto::json {
template <>
struct Record<emoji::Entry> {
  using E = emoji::Entry;
  static constexpr std::string_view name = "Entry";
  static constexpr auto fields = std::tuple{field("e", &E::e), field("cp", &E::cp)};
};
}  // namespace lumbrio::proto::json

namespace lumbrio::emoji {
namespace {

constexpr int FRAMES = 16;
constexpr int FRAME_MS = 70;
// The picture drawn a little smaller than its canvas, so every motion stays inside it.
constexpr double BASE_SCALE = 0.84;

enum class Motion { bounce, wobble, pulse };

Motion motion_of(const std::string& cp) {
  unsigned hash = 7;
  for (char c : cp) hash = hash * 31 + static_cast<unsigned char>(c);
  return static_cast<Motion>(hash % 3);
}

// Scale (x, y), turn and lift of frame `t` of a loop.
struct Pose {
  double sx = 1, sy = 1, angle = 0, lift = 0;
};

Pose pose(Motion motion, int t, int height) {
  const double phase = 2 * std::numbers::pi * t / FRAMES;
  switch (motion) {
    case Motion::bounce: {
      const double up = std::abs(std::sin(phase / 2));
      // Squashed a little as it lands, stretched as it rises.
      const double squash = 0.06 * (1 - 2 * up);
      return {1 + squash, 1 - squash, 0, -0.1 * height * up};
    }
    case Motion::wobble:
      return {1, 1, 0.17 * std::sin(phase), 0};
    case Motion::pulse:
      return {1 + 0.08 * std::sin(phase), 1 + 0.08 * std::sin(phase), 0, 0};
  }
  return {};
}

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Ref = std::unique_ptr<VipsImage, Unref>;

bool fail(const std::string& what) {
  std::fprintf(stderr, "animate_stickers: %s: %s\n", what.c_str(), vips_error_buffer());
  vips_error_clear();
  return false;
}

// One frame: the premultiplied picture turned and scaled about its centre, on a transparent canvas of its size.
VipsImage* frame(VipsImage* premultiplied, const Pose& p) {
  const double w = premultiplied->Xsize;
  const double h = premultiplied->Ysize;
  const double c = std::cos(p.angle);
  const double s = std::sin(p.angle);
  const double a = BASE_SCALE * p.sx * c;
  const double b = -BASE_SCALE * p.sy * s;
  const double cc = BASE_SCALE * p.sx * s;
  const double d = BASE_SCALE * p.sy * c;
  const double cx = w / 2;
  const double cy = h / 2;
  // Landing on the canvas's lower part: the picture's foot stays where it stood.
  const double foot = (1 - BASE_SCALE * p.sy) * h / 2;
  VipsArrayInt* area = vips_array_int_newv(4, 0, 0, static_cast<int>(w), static_cast<int>(h));
  VipsArrayDouble* clear = vips_array_double_newv(4, 0.0, 0.0, 0.0, 0.0);
  VipsImage* out = nullptr;
  const int failed = vips_affine(premultiplied, &out, a, b, cc, d, "odx", cx - (a * cx + b * cy), "ody",
                                 cy + foot + p.lift - (cc * cx + d * cy), "oarea", area, "extend",
                                 VIPS_EXTEND_BACKGROUND, "background", clear, nullptr);
  vips_area_unref(VIPS_AREA(area));
  vips_area_unref(VIPS_AREA(clear));
  return failed == 0 ? out : nullptr;
}

bool animate(const std::filesystem::path& from, const std::filesystem::path& to, Motion motion) {
  Ref still(vips_image_new_from_file(from.c_str(), "access", VIPS_ACCESS_RANDOM, nullptr));
  if (!still) return fail(from.string());
  VipsImage* rgba = nullptr;
  if (vips_image_hasalpha(still.get()) ? vips_copy(still.get(), &rgba, nullptr) != 0
                                  : vips_addalpha(still.get(), &rgba, nullptr) != 0)
    return fail(from.string());
  Ref with_alpha(rgba);
  VipsImage* pre = nullptr;
  if (vips_premultiply(with_alpha.get(), &pre, nullptr) != 0) return fail(from.string());
  Ref premultiplied(pre);

  std::vector<Ref> frames;
  std::vector<VipsImage*> raw;
  for (int t = 0; t < FRAMES; ++t) {
    VipsImage* moved = frame(premultiplied.get(), pose(motion, t, premultiplied->Ysize));
    if (moved == nullptr) return fail(from.string());
    VipsImage* straight = nullptr;
    VipsImage* bytes = nullptr;
    const bool ok = vips_unpremultiply(moved, &straight, nullptr) == 0 && vips_cast_uchar(straight, &bytes, nullptr) == 0;
    g_object_unref(moved);
    if (straight != nullptr) g_object_unref(straight);
    if (!ok) return fail(from.string());
    frames.emplace_back(bytes);
    raw.push_back(bytes);
  }
  VipsImage* joined = nullptr;
  if (vips_arrayjoin(raw.data(), &joined, FRAMES, "across", 1, nullptr) != 0) return fail(from.string());
  Ref strip(joined);
  VipsImage* tagged = nullptr;
  if (vips_copy(strip.get(), &tagged, nullptr) != 0) return fail(from.string());
  Ref animation(tagged);
  vips_image_set_int(animation.get(), "page-height", premultiplied->Ysize);
  std::vector<int> delays(FRAMES, FRAME_MS);
  vips_image_set_array_int(animation.get(), "delay", delays.data(), FRAMES);
  vips_image_set_int(animation.get(), "loop", 0);
  if (vips_webpsave(animation.get(), to.c_str(), "Q", 70, "alpha_q", 80, "effort", 4, "strip", TRUE, nullptr) != 0)
    return fail(to.string());
  return true;
}

}  // namespace
}  // namespace lumbrio::emoji

int main(int argc, char** argv) {
  using namespace lumbrio::emoji;
  if (argc != 3) {
    std::fprintf(stderr, "usage: animate_stickers SOURCE_DIR OUT_DIR\n");
    return 2;
  }
  if (VIPS_INIT(argv[0]) != 0) return 1;
  const std::filesystem::path source = argv[1];
  const std::filesystem::path out = argv[2];
  std::ifstream list(source / "paket.json");
  const std::string text{std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>()};
  auto entries = lumbrio::proto::json::from_json<std::vector<Entry>>(text);
  if (!entries || entries->empty()) {
    std::fprintf(stderr, "animate_stickers: %s has no stickers\n", (source / "paket.json").c_str());
    return 1;
  }
  std::filesystem::create_directories(out);
  for (const Entry& entry : *entries) {
    if (!animate(source / (entry.cp + ".webp"), out / (entry.cp + ".webp"), motion_of(entry.cp))) return 1;
  }
  return 0;
}
