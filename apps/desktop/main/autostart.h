// Starting the program at login, hidden in the tray: one desktop entry in
// the user's autostart folder, named after the application identifier and
// starting the program with "--arka-plan". The commands and the first-run
// step reach it through this interface; tests may bring their own.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <optional>

namespace lumbrio::desktop {

class Autostart {
 public:
  virtual ~Autostart() = default;
  // Whether the entry is there and not switched off by the desktop.
  virtual Result<bool> enabled() = 0;
  // On: writes the entry; off: removes it (a missing one is no error).
  virtual Result<void> set(bool on) = 0;
};

// The entry in `{config_home}/autostart`; without a configuration folder or a
// program path every operation fails.
class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::optional<std::filesystem::path> config_home, std::optional<std::filesystem::path> program);
  Result<bool> enabled() override;
  Result<void> set(bool on) override;

  std::optional<std::filesystem::path> file() const;

 private:
  const std::optional<std::filesystem::path> config_home_;
  const std::optional<std::filesystem::path> program_;
};

}  // namespace lumbrio::desktop
