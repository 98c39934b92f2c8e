// Reading a picked file under a limit and writing a save: the limit holds
// for what is read, not only for what the metadata says.
#include "apps/desktop/main/bridge/chosen_file.h"

#include "apps/desktop/main/bridge/texts.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lumbrio::bridge::chosen_file_test {
namespace {

namespace fs = std::filesystem;

// Checks reading and writing by handed-over path, against real files in a temporary directory.
// Each test enters its paths in a HandedPaths for one use, read or write, then compares the
// content or the error text that comes back. The shared limit allows 10 bytes and brings its own
// texts for a file too large and for a folder.
constexpr FileLimits TEN{10, "büyük", "klasör"};

// Reads past the handed-over check, so a test can see what is on disk even where reading is
// refused. A file that does not open gives an empty string.
std::string read_back(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ChosenFile, TheLimitAndFoldersDecide) {
  store::testing::TempDir dir;
  // The unnamed stream is destroyed at the end of the statement, which closes the file, so its
  // bytes are there before the read.
  std::ofstream(dir.path() / "ten") << "0123456789";
  std::ofstream(dir.path() / "eleven") << "0123456789A";
  ::mkfifo((dir.path() / "pipe").c_str(), 0600);
  // /dev/zero has no length to go by and never ends, so only counting the bytes really read can
  // stop it. Opening a pipe to read normally waits for a writer; the empty result shows that this
  // read does not.
  const struct {
    const char* what;
    fs::path path;
    FileLimits limits;
    std::string expected;  // the bytes, or "error: " and the text
  } cases[] = {
      {"exactly at the limit", dir.path() / "ten", TEN, "0123456789"},
      {"one byte over", dir.path() / "eleven", TEN, "error: büyük"},
      {"a folder", dir.path(), TEN, "error: klasör"},
      {"a folder without a text of its own", dir.path(), {10, "büyük", {}}, "error: Is a directory"},
      {"missing", dir.path() / "yok", TEN, "error: No such file or directory"},
      {"a device without end stops at the limit", "/dev/zero", TEN, "error: büyük"},
      {"a pipe without a writer answers at once", dir.path() / "pipe", TEN, ""},
  };
  HandedPaths handed;
  // Even the missing path is handed over, so each error comes from the file or the limit and not
  // from a refusal.
  for (const auto& c : cases) handed.hand({c.path.string()}, PathUse::read);
  for (const auto& c : cases) {
    auto read = read_chosen_file(handed, c.path.string(), c.limits);
    EXPECT_EQ(read ? std::string(read->view()) : "error: " + read.error().text(), c.expected) << c.what;
  }
}

TEST(ChosenFile, ASaveReplacesTheWholeContent) {
  store::testing::TempDir dir;
  const fs::path file = dir.path() / "kayit.txt";
  const std::string longer = "uzun bir içerik";
  const std::string shorter = "kısa";
  HandedPaths handed;
  handed.hand({file.string(), dir.path().string()}, PathUse::write);
  ASSERT_TRUE(write_chosen_file(handed, file, {reinterpret_cast<const std::uint8_t*>(longer.data()), longer.size()}));
  // The shorter text goes second: without truncation the tail of the longer one would remain
  // behind it.
  ASSERT_TRUE(write_chosen_file(handed, file, {reinterpret_cast<const std::uint8_t*>(shorter.data()), shorter.size()}));
  EXPECT_EQ(read_back(file), shorter);

  // The folder was handed over for writing above, so the error is the system's and not the refusal
  // text.
  auto into_folder = write_chosen_file(handed, dir.path(), {});
  ASSERT_FALSE(into_folder);
  EXPECT_EQ(into_folder.error().text(), "Is a directory");
}

// Only what the user handed over, and only for its use: a page that names
// another path, or reads back where it was let write, learns nothing.
TEST(ChosenFile, OnlyPathsHandedOverForThatUsePass) {
  store::testing::TempDir dir;
  const fs::path opened = dir.path() / "acilan";
  const fs::path saved = dir.path() / "kaydedilen";
  std::ofstream(opened) << "içerik";
  std::ofstream(saved) << "eski";
  HandedPaths handed;
  handed.hand({opened.string()}, PathUse::read);
  handed.hand({saved.string()}, PathUse::write);
  const std::string refused = "error: " + std::string(NOT_HANDED_TEXT);
  const auto read = [&](const std::string& p) {
    auto r = read_chosen_file(handed, p, TEN);
    return r ? std::string(r->view()) : "error: " + r.error().text();
  };
  const auto write = [&](const std::string& p) {
    auto w = write_chosen_file(handed, p, {});
    return w ? std::string("written") : "error: " + w.error().text();
  };
  EXPECT_EQ(read(opened.string()), "içerik");
  EXPECT_EQ(read("/etc/hostname"), refused) << "never chosen";
  EXPECT_EQ(read(saved.string()), refused) << "chosen for saving only";
  // The same file on disk, but a different string: paths are not normalized before they are looked
  // up.
  EXPECT_EQ(read(dir.path().string() + "/./acilan"), refused) << "compared as handed over";
  EXPECT_EQ(write(opened.string()), refused) << "chosen for reading only";
  // The refused write carried no bytes, so a file opened and truncated before the check would be
  // empty here.
  EXPECT_EQ(read_back(opened), "içerik");
  EXPECT_EQ(write(saved.string()), "written");
}

}  // namespace
}  // namespace lumbrio::bridge::chosen_file_test
