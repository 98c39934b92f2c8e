// What start-up decides from the environment and the command line before
// anything else runs: the start-up profile, the root-folder override and
// whether to start hidden.
#pragma once

#include "apps/desktop/main/environment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::desktop {

inline constexpr const char* PROFILE_VARIABLE = "KELVAROSSA_PROFILE";
inline constexpr const char* DATA_DIR_VARIABLE = "KELVAROSSA_DATA_DIR";
inline constexpr std::string_view BACKGROUND_ARGUMENT = "--arka-plan";

struct StartupOptions {
  std::string profile;                            // never empty
  std::optional<std::filesystem::path> data_dir;  // set, even when empty
  std::optional<std::string> env_profile;         // pins the account set to `profile`
  bool background = false;
};

// Keeps ASCII letters, digits, "-" and "_"; everything else is dropped.
std::string filter_profile(std::string_view raw);

StartupOptions read_startup_options(const Environment& env, const std::vector<std::string>& arguments);

// Only an unpinned start in the default folders hands over to a running one.
bool single_instance_wanted(const StartupOptions& options);

}  // namespace lumbrio::desktop
