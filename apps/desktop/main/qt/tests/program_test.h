// The fixture of the tests that start the program on a private display: the
// program from LUMBRIO_PROGRAM, its output in a file of the throw-away home,
// a fresh debugging port per start, and the app page once it has loaded.
#pragma once

#include "apps/desktop/main/qt/tests/devtools_page.h"
#include "tests/process/program_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::desktop::testing {

inline constexpr auto START_WAIT = std::chrono::seconds(60);
inline constexpr auto EXIT_WAIT = std::chrono::seconds(30);
inline constexpr const char* APP_URL = "lumbrio://app/index.html";

class ProgramTest : public ::testing::Test {
 protected:
  using Env = std::map<std::string, std::optional<std::string>>;

  void SetUp() override;

  // A default-mode start whose page answers on a fresh debugging port.
  std::unique_ptr<ProgramProcess> start(const std::vector<std::string>& args, Env env = {});
  // The page once its document has loaded, none when it never did.
  std::unique_ptr<DevtoolsPage> page();
  // Ends the program with SIGTERM and expects a clean exit.
  void stop(ProgramProcess& program);

  std::filesystem::path program_;
  std::filesystem::path output_;
  unsigned short port_ = 0;
};

}  // namespace lumbrio::desktop::testing
