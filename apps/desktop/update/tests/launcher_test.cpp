// The system launcher starts the opened installer with its arguments, a
// script too, and reports one that cannot start.
#include "apps/desktop/update/desktop.h"

#include "apps/desktop/store/private_files.h"
#include "base/unique_fd.h"
#include "tests/support/client_fixture.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace lumbrio::update {
namespace {

// A file that cannot be opened reads as an empty string.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed ASSERT here returns from this helper alone; the calling test goes on.
void write_text(const std::filesystem::path& path, const std::string& text) {
  ASSERT_TRUE(store::write_private_file(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

TEST(SystemLauncher, StartsTheInstallerWithItsArguments) {
  const store::testing::TempDir dir;
  const auto program = dir.path() / "Setup.exe";
  const auto out = dir.path() / "args";
  // The script writes to a ".part" name and renames it when done, so the wait below cannot see the
  // output file half written.
  write_text(program, "#!/bin/sh\necho \"$@\" > '" + out.string() + ".part' && mv '" + out.string() + ".part' '" +
                          out.string() + "'\n");
  const UniqueFd fd(::open(program.c_str(), O_RDONLY | O_CLOEXEC));

  ASSERT_TRUE(system_launcher()->start({fd.get(), program}, {"/S", "/R", "/UPDATE", "/ARGS", "--arka-plan"}));
  // The script runs as a process of its own, so its output is polled for.
  ASSERT_TRUE(client::testing::eventually([&] { return std::filesystem::exists(out); }));
  EXPECT_EQ(text_of(out), "/S /R /UPDATE /ARGS --arka-plan\n");
}

TEST(SystemLauncher, ReportsAFileThatCannotStart) {
  const store::testing::TempDir dir;
  const auto program = dir.path() / "Setup.exe";
  // With neither a "#!" line nor a program's header the system has no way to run it, and start()
  // must return that as an error.
  write_text(program, "neither a program nor a script");
  const UniqueFd fd(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
  auto started = system_launcher()->start({fd.get(), program}, {});
  ASSERT_FALSE(started);
  // The error has to name the file; its other words are free.
  EXPECT_NE(started.error().text().find("Setup.exe"), std::string::npos) << started.error().text();
}

}  // namespace
}  // namespace lumbrio::update
