#include "apps/desktop/store/transaction.h"

#include "apps/desktop/store/sqlite.h"

namespace lumbrio::store {

// IMMEDIATE takes the write lock at once, so a busy file fails here rather
// than at the first write.
Transaction::Transaction(const Store& store)
    : locked_(store.lock()), begun_(sqlite::run(locked_.conn(), "BEGIN IMMEDIATE")) {
  open_ = begun_.has_value();
}

Transaction::~Transaction() {
  if (open_) (void)sqlite::run(locked_.conn(), "ROLLBACK");
}

Result<void> Transaction::commit() {
  if (!open_) return begun_ ? Result<void>(fail("işlem zaten bitti")) : begun_;
  auto committed = sqlite::run(locked_.conn(), "COMMIT");
  if (committed) open_ = false;
  return committed;
}

}  // namespace lumbrio::store
