// Reading a picked file under a limit and writing a save: the limit holds
// for what is read, not only for what the metadata says.
#include "apps/desktop/main/bridge/chosen_file.h"

#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lumbrio::bridge {
namespace {

namespace fs = std::filesystem;

constexpr FileLimits TEN{10, "büyük", "klasör"};

std::string read_back(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ChosenFile, TheLimitAndFoldersDecide) {
  store::testing::TempDir dir;
  std::ofstream(dir.path() / "ten") << "0123456789";
  std::ofstream(dir.path() / "eleven") << "0123456789A";
  ::mkfifo((dir.path() / "pipe").c_str(), 0600);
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
  for (const auto& c : cases) {
    auto read = read_chosen_file(c.path, c.limits);
    EXPECT_EQ(read ? std::string(read->view()) : "error: " + read.error().text(), c.expected) << c.what;
  }
}

TEST(ChosenFile, ASaveReplacesTheWholeContent) {
  store::testing::TempDir dir;
  const fs::path file = dir.path() / "kayit.txt";
  const std::string longer = "uzun bir içerik";
  const std::string shorter = "kısa";
  ASSERT_TRUE(write_chosen_file(file, {reinterpret_cast<const std::uint8_t*>(longer.data()), longer.size()}));
  ASSERT_TRUE(write_chosen_file(file, {reinterpret_cast<const std::uint8_t*>(shorter.data()), shorter.size()}));
  EXPECT_EQ(read_back(file), shorter);

  auto into_folder = write_chosen_file(dir.path(), {});
  ASSERT_FALSE(into_folder);
  EXPECT_EQ(into_folder.error().text(), "Is a directory");
}

}  // namespace
}  // namespace lumbrio::bridge
