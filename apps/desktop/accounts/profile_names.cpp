// Profile name rules.
#include "apps/desktop/accounts/profile_names.h"

#include <fmt/format.h>

#include <algorithm>

namespace lumbrio::accounts {

// Checks names byte by byte and builds the default and numbered ones from a prefix; dots, slashes
// and bytes outside ASCII fail the check, so neither ".." nor a path passes.
bool is_valid_profile_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > PROFILE_NAME_MAX_BYTES) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string default_profile(std::string_view prefix) { return fmt::format("{}default", prefix); }

std::string added_profile(std::string_view prefix, int n) { return fmt::format("{}hesap-{}", prefix, n); }

}  // namespace lumbrio::accounts
