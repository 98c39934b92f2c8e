// The judge against the shared folder of pictures, whose verdicts the page's
// judge is held to as well; and what the back end then decodes of them.
#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/picture_judge.h"

#include "proto/json_codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::media::picture_judge_test {
// One entry of verdicts.json. An empty type stands for a picture whose format the judge could not
// name, and proves is printed when the verdict differs.
struct Row {
  std::string file;
  std::string verdict;
  std::optional<std::string> type;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t frames = 0;
  std::string proves;
};
}  // namespace lumbrio::client::media::picture_judge_test

namespace lumbrio::proto::json {
template <>
struct Record<client::media::picture_judge_test::Row> {
  using R = client::media::picture_judge_test::Row;
  static constexpr std::string_view name = "Row";
  // These strings are the keys looked up in verdicts.json, so renaming one here means renaming it
  // in that file too.
  static constexpr auto fields = std::tuple{
      field("file", &R::file),         field("verdict", &R::verdict), field("type", &R::type, null_default),
      field("width", &R::width),       field("height", &R::height),   field("frames", &R::frames),
      field("proves", &R::proves),
  };
};
}  // namespace lumbrio::proto::json

namespace lumbrio::client::media::picture_judge_test {
namespace {

const std::filesystem::path FOLDER = LUMBRIO_PICTURES_DIR;

// A file that cannot be opened comes back as an empty vector, not as an error; callers have to
// check for that.
std::vector<std::uint8_t> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A parse error is recorded as a test failure and yields no rows. The loops over the result would
// then run zero times, so the failure added here is what keeps such a run from passing.
std::vector<Row> rows() {
  const auto text = read(FOLDER / "verdicts.json");
  auto parsed = proto::json::from_json<std::vector<Row>>(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!parsed) ADD_FAILURE() << parsed.error().text();
  return parsed ? *parsed : std::vector<Row>{};
}

// There is no default case, so compilers that warn about unhandled enumerators point here when a
// verdict is added.
std::string name_of(Verdict v) {
  switch (v) {
    case Verdict::draw:
      return "draw";
    case Verdict::still:
      return "still";
    case Verdict::refuse:
      return "refuse";
  }
  return "";
}

TEST(PictureJudge, GivesEveryPictureOfTheSharedFolderItsVerdict) {
  const auto all = rows();
  // A floor on the row count: a folder list cut short by accident would otherwise pass with little
  // or nothing checked.
  ASSERT_GE(all.size(), 20u);
  for (const Row& row : all) {
    const auto bytes = read(FOLDER / row.file);
    ASSERT_FALSE(bytes.empty()) << row.file;
    const PictureJudgement judged = judge_picture(bytes);
    EXPECT_EQ(name_of(judged.verdict), row.verdict) << row.file << ": " << row.proves;
    // A format the judge named is compared by its MIME text, an unnamed one as nullopt against an
    // empty type in the row.
    EXPECT_EQ(judged.format ? std::optional<std::string>(picture_mime(*judged.format)) : std::nullopt, row.type)
        << row.file;
    EXPECT_EQ(judged.width, row.width) << row.file;
    EXPECT_EQ(judged.height, row.height) << row.file;
    EXPECT_EQ(judged.frames, row.frames) << row.file;
  }
}

// What may be drawn is what the decoder opens (the encoded ones; the crafted
// ones carry no real pixels); what is refused never reaches it.
TEST(PictureJudge, TheDecoderOpensOnlyWhatTheJudgeLetsThrough) {
  const char* encoded[] = {"gif-animated.gif", "jpeg-baseline.jpg", "jpeg-progressive.jpg", "jpeg-fill-bytes.jpg",
                           "png-still.png",    "webp-lossy.webp",   "webp-lossless.webp",   "webp-animated.webp",
                           "bmp-24.bmp"};
  for (const char* file : encoded) {
    auto decoded = decode_image(read(FOLDER / file));
    ASSERT_TRUE(decoded) << file << ": " << decoded.error().text();
    const auto judged = judge_picture(read(FOLDER / file));
    // The areas are compared, not the sides, so a decoder that turns a picture by its orientation
    // still agrees. For the animated files the decoded area has to be that of one canvas, not of
    // all frames stacked.
    EXPECT_EQ(decoded->width() * decoded->height(), judged.width * judged.height) << file;
  }
  for (const Row& row : rows()) {
    if (row.verdict != "refuse") continue;
    EXPECT_FALSE(decode_image(read(FOLDER / row.file))) << row.file;
  }
}

}  // namespace
}  // namespace lumbrio::client::media::picture_judge_test
