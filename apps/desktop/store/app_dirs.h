// Where the program keeps its files on this platform: the roaming
// application-data folder and the private folder for plain copies of opened
// attachments.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <string_view>

namespace lumbrio::store {

inline constexpr std::string_view APP_ROOT_FOLDER = "com.kelvarossa.desktop";
inline constexpr std::string_view PLAIN_COPIES_FOLDER = "kelvarossa-acik";

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
Result<std::filesystem::path> roaming_app_data_dir();

// The folder for plain copies, created 0700 inside a folder only this user can
// enter: $XDG_RUNTIME_DIR, else a per-user folder in the system temporary
// folder whose owner and mode are checked, so no other user can plant or read
// a copy there.
Result<std::filesystem::path> plain_copies_dir();

// A folder only this user can enter, for sockets and locks: $XDG_RUNTIME_DIR
// when it passes the same check, else the per-user temporary folder.
Result<std::filesystem::path> private_runtime_dir();

// Removes the plain copies with their folder; a failure is of no consequence.
void remove_plain_copies();

}  // namespace lumbrio::store
