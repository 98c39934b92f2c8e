// The settings record as the commands read and write it. The app lock is
// kept twice: inside the record, and in a row of its own ("app_lock") written
// in the same transaction, so that damage to the rest of the record can
// neither lose the lock nor open the window without it.
#pragma once

#include "apps/desktop/store/settings.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"

namespace lumbrio::store {

// The stored record (the defaults when there is none). A record that does
// not open reads as the defaults with the lock of its own row, when that row
// opens; else the record's error stands. The lock's row is brought in line
// with a readable record (a profile from before the row, a damaged row).
Result<Settings> read_settings_record(Store& store);

// The record and its lock's row, together.
Result<void> write_settings_record(Store& store, const Settings& settings);

}  // namespace lumbrio::store
