#include "apps/desktop/main/qt/tests/program_test.h"

#include <signal.h>

#include <cstdlib>

namespace lumbrio::desktop::testing {

void ProgramTest::SetUp() {
  if (const char* missing = std::getenv("LUMBRIO_DISPLAY_MISSING")) GTEST_SKIP() << "no display here: " << missing;
  // A page that goes away mid-write must fail the write, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  const char* program = std::getenv("LUMBRIO_PROGRAM");
  ASSERT_TRUE(program) << "LUMBRIO_PROGRAM names the program";
  program_ = program;
  output_ = std::filesystem::path(std::getenv("HOME")) /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".out");
}

std::unique_ptr<ProgramProcess> ProgramTest::start(const std::vector<std::string>& args, Env env) {
  port_ = free_port();
  env.emplace("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_));
  return std::make_unique<ProgramProcess>(program_, args, env, output_);
}

// Loading the app may move the page to a new renderer, so each try asks for the page again.
std::unique_ptr<DevtoolsPage> ProgramTest::page() {
  const std::string loaded = std::string("complete ") + APP_URL;
  std::unique_ptr<DevtoolsPage> app;
  const bool ready = wait_for(
      [&] {
        app = DevtoolsPage::open(port_, APP_URL, std::chrono::milliseconds(0));
        return app && app->evaluate("document.readyState + ' ' + location.href") == loaded;
      },
      START_WAIT);
  return ready ? std::move(app) : nullptr;
}

void ProgramTest::stop(ProgramProcess& program) {
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(EXIT_WAIT), 0) << read_text(output_);
}

}  // namespace lumbrio::desktop::testing
