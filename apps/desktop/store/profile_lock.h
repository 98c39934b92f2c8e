// One process at a time has a profile's store open: an exclusive lock on a
// file in the profile folder, taken before its pending account change (the
// logout wipe or the box install) and held until the store closes. A program
// started while another still holds it, as after a restart, waits for it.
// Within one process the lock is shared, so its own second look at a store
// never waits for the first.
#pragma once

#include "base/result.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

namespace lumbrio::store {

inline constexpr std::string_view PROFILE_LOCK_FILE = "profil.lock";
// Longer than an exiting program takes to close its accounts.
inline constexpr std::chrono::seconds PROFILE_LOCK_WAIT{10};

class ProfileLock;

// Fails with "profil başka bir çalışan Lumbrio'da açık" when another process
// keeps it through all of `wait`, or with the file system's text.
Result<std::shared_ptr<const ProfileLock>> lock_profile(
    const std::filesystem::path& folder, std::chrono::milliseconds wait = PROFILE_LOCK_WAIT);

}  // namespace lumbrio::store
