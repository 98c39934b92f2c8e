// The accounts file `hesaplar.json`: the profile names in list order and the
// active one. Both keys are required; anything but white space after the
// object makes the file unreadable, so a torn write is never half-trusted.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::accounts {

inline constexpr std::string_view ACCOUNTS_FILE = "hesaplar.json";

struct Saved {
  std::vector<std::string> profiles;
  std::string active;
  friend bool operator==(const Saved&, const Saved&) = default;
};

// None when the text is not a valid accounts file.
std::optional<Saved> parse_saved(std::string_view text);

// Two-space indentation, `profiles` first with one name per line, [] when
// empty, no line break after the closing brace.
std::string format_saved(const Saved& saved);

// None when the file is missing, unreadable, not UTF-8 or not valid.
std::optional<Saved> read_saved(const std::filesystem::path& root);

// Replaces the file through a private temporary file that is synced before
// the rename, so a crash leaves the old list or the new one, never a torn one.
Result<void> write_saved(const std::filesystem::path& root, const Saved& saved);

}  // namespace lumbrio::accounts
