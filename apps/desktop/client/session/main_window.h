// The program's main window as an account's incoming call reaches it: an
// incoming call that rings brings it forward. The shell stands behind this;
// without one (and while no main window exists) nothing happens.
#pragma once

namespace lumbrio::client {

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // False while the program shows no main window.
  virtual bool is_open() { return false; }
  // Each never throws; a step that fails is the shell's to ignore.
  virtual void show() {}
  virtual void restore() {}  // from minimized
  virtual void request_critical_attention() {}
};

}  // namespace lumbrio::client
