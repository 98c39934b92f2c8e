// The test host's stand-in for the window and tray services: no window, each
// call kept in order (and logged), so a test can tell what the shell was asked.
#pragma once

#include "apps/desktop/main/shell.h"

#include <mutex>
#include <string>
#include <vector>

namespace lumbrio::headless {

class RecordingShell final : public desktop::Shell {
 public:
  void open_main_window(bool visible, const std::string& title) override;
  void show_main_window() override;

  // "open_main_window visible {title}", "open_main_window hidden {title}", "show_main_window".
  std::vector<std::string> calls() const;

 private:
  void record(std::string call);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace lumbrio::headless
