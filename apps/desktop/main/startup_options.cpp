// Start-up options from the environment and the arguments.
#include "apps/desktop/main/startup_options.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/utf8.h"

#include <algorithm>

namespace lumbrio::desktop {

// Works on bytes, so a letter outside ASCII loses all of its bytes: "iş-1" becomes "i-1".
std::string filter_profile(std::string_view raw) {
  std::string kept;
  for (const char c : raw) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      kept += c;
    }
  }
  return kept;
}

StartupOptions read_startup_options(const Environment& env, const std::vector<std::string>& arguments) {
  StartupOptions options;
  // A value that is not UTF-8, or that has nothing left after filtering, such as "!!", counts as
  // unset: no profile is pinned and the default one is used.
  if (auto raw = env(PROFILE_VARIABLE); raw && is_valid_utf8(*raw)) {
    if (std::string kept = filter_profile(*raw); !kept.empty()) options.env_profile = std::move(kept);
  }
  options.profile = options.env_profile.value_or(std::string(DEFAULT_PROFILE));
  if (auto dir = env(DATA_DIR_VARIABLE)) options.data_dir = std::filesystem::path(*dir);
  options.background = std::find(arguments.begin(), arguments.end(), BACKGROUND_ARGUMENT) != arguments.end();
  return options;
}

// Setting either variable is enough to turn this off, even when the profile variable names
// "default" itself.
bool single_instance_wanted(const StartupOptions& options) { return !options.env_profile && !options.data_dir; }

}  // namespace lumbrio::desktop
