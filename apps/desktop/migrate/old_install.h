// The older edition of the program, installed per user under the maker's
// name, as it lies on this platform: its folder with the program file in
// the data folder, its autostart entry and settings file in the
// configuration folder, its application-menu entries in the data folder and
// its shortcuts on the desktop. When one is found and is not the program
// running, all of it goes and its autostart choice carries over.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace lumbrio::migrate {

inline constexpr std::string_view OLD_INSTALL_FOLDER = "Kelvarossa";
inline constexpr std::string_view OLD_PROGRAM_FILE = "kelvarossa-desktop";
inline constexpr std::string_view OLD_INSTALL_CLEANED = "eski Kelvarossa kurulumu temizlendi (autostart: {})";

struct OldInstallEnv {
  std::optional<std::filesystem::path> program;      // the running program's file
  std::optional<std::filesystem::path> data_home;    // holds the install folder and menu entries
  std::optional<std::filesystem::path> config_home;  // holds the autostart entry and settings
  std::optional<std::filesystem::path> home;         // holds the desktop folders
  // Switches the current program's autostart on; a failure is ignored.
  std::function<Result<void>()> enable_autostart;
};

// Never fails: whatever cannot be removed stays, and the next start tries again.
void clean_up_old_install(const OldInstallEnv& env);

}  // namespace lumbrio::migrate
