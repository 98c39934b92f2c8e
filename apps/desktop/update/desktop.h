// What the self-update needs of the desktop around it: a plain notification,
// a look at the main window, the program's exit and the start of an
// installer. The shell stands behind the first three; tests record them.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::update {

// Each answer is none when the window system could not tell.
struct WindowLook {
  std::optional<bool> visible;
  std::optional<bool> minimised;
  std::optional<bool> focused;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Never throws; a failure is the shell's to log.
  virtual void show_notification(std::string_view title, std::string_view body) = 0;
  // The main window (label "main"); none while there is none. May block
  // briefly while the window thread answers: called from the blocking pool.
  virtual std::optional<WindowLook> main_window() = 0;
  // Ends the program with exit code 0.
  virtual void exit_app() = 0;
};

// An installer held open since its bytes were checked: it is started through
// `fd`, never by `path` (for messages), which may name other bytes by then.
struct CheckedInstaller {
  int fd = -1;
  std::filesystem::path path;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the installer as a process of its own, not waited for.
  virtual Result<void> start(const CheckedInstaller& installer, const std::vector<std::string>& args) = 0;
};

// The platform's: the opened file made executable for the user alone and
// started from its descriptor in a session of its own, so it outlives the
// program it replaces.
std::shared_ptr<Launcher> system_launcher();

}  // namespace lumbrio::update
