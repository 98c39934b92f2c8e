#include "tests/headless/recording_shell.h"

#include "apps/desktop/main/main_log.h"

namespace lumbrio::headless {

void RecordingShell::open_main_window(bool visible, const std::string& title) {
  record(std::string("open_main_window ") + (visible ? "visible " : "hidden ") + title);
}

void RecordingShell::show_main_window() { record("show_main_window"); }

std::vector<std::string> RecordingShell::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingShell::record(std::string call) {
  desktop::log().info("kabuk: {}", call);
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace lumbrio::headless
