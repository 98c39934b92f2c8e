// What a settings record may hold before it is stored: every key with a range
// or a set of choices within them, and the app lock a record the lock itself
// could have made (anything else locks the window for good). A value the
// stored record already holds passes as it is, so a record stored before
// these rules never blocks a change of another key.
#pragma once

#include "apps/desktop/store/settings.h"
#include "base/result.h"

#include <cstdint>
#include <string_view>

namespace lumbrio::store {

// The app lock's own derivation: PBKDF2-SHA-256 with at least this many
// rounds; a record asking for many more would take minutes to open.
inline constexpr std::uint32_t LOCK_ITERATIONS = 210000;
inline constexpr std::uint32_t LOCK_ITERATIONS_MAX = 10 * LOCK_ITERATIONS;
inline constexpr std::size_t LOCK_HASH_BYTES = 32;
inline constexpr std::size_t LOCK_SALT_BYTES = 16;

// Whether `json` is null or a lock record the page can check: exactly a
// `hash` and a `salt` in base64 of their lengths, `iter` a whole number from
// LOCK_ITERATIONS to LOCK_ITERATIONS_MAX and `minutes` one of the idle
// choices (0, 1, 5, 15, 60).
bool lock_record_valid(std::string_view json);

// Fails with "uygulama kilidi kaydı geçersiz" for a lock that is not valid,
// or with "geçersiz ayar: {}" naming the first other key out of its range.
Result<void> check_settings(const Settings& next, const Settings& stored);

}  // namespace lumbrio::store
