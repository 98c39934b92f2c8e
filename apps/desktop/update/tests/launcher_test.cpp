#include "apps/desktop/update/desktop.h"

#include "apps/desktop/store/private_files.h"
#include "tests/support/client_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace lumbrio::update {
namespace {

std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SystemLauncher, StartsTheInstallerWithItsArguments) {
  const store::testing::TempDir dir;
  const auto program = dir.path() / "Setup.exe";
  const auto out = dir.path() / "args";
  const std::string script = "#!/bin/sh\necho \"$@\" > '" + out.string() + ".part' && mv '" + out.string() +
                             ".part' '" + out.string() + "'\n";
  ASSERT_TRUE(store::write_private_file(program, {reinterpret_cast<const std::uint8_t*>(script.data()), script.size()}));

  ASSERT_TRUE(system_launcher()->start(program, {"/S", "/R", "/UPDATE", "/ARGS", "--arka-plan"}));
  ASSERT_TRUE(client::testing::eventually([&] { return std::filesystem::exists(out); }));
  EXPECT_EQ(text_of(out), "/S /R /UPDATE /ARGS --arka-plan\n");
}

TEST(SystemLauncher, ReportsAFileThatCannotStart) {
  const store::testing::TempDir dir;
  auto started = system_launcher()->start(dir.path() / "missing.exe", {});
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().text().find("missing.exe"), std::string::npos);
}

}  // namespace
}  // namespace lumbrio::update
