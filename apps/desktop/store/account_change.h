// A profile folder's pending change, applied before its database is opened:
// the logout marker `cikis` wipes the account, a fetched account box
// `giris.json` replaces the local data and key.
#pragma once

#include "apps/desktop/store/credential_store.h"
#include "base/result.h"

#include <filesystem>
#include <string_view>

namespace lumbrio::store {

inline constexpr std::string_view DB_FILE = "kelvarossa.db";
inline constexpr std::string_view FILES_FOLDER = "files";
inline constexpr std::string_view LOGOUT_MARKER = "cikis";
inline constexpr std::string_view BOX_FILE = "giris.json";

// True only when an account box was installed.
Result<bool> apply_pending_account_change(const std::filesystem::path& folder, std::string_view profile,
                                          CredentialStore& credentials);

// Deletes the database files, the files folder and the profile's master key.
Result<void> wipe_account_data(const std::filesystem::path& folder, std::string_view profile,
                               CredentialStore& credentials);

}  // namespace lumbrio::store
