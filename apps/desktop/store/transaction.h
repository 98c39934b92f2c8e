// Several operations of the store committed together: the connection lock is
// held from the BEGIN to the COMMIT, so no other thread's statement lands
// inside, while the ordinary store functions called on this thread run in it.
// Dropped without `commit()`, or after a failed one, it rolls back.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <functional>

namespace lumbrio::store {

// More work for a transaction its caller opens: ordinary store calls, run on
// the thread that holds the transaction, before its commit. Empty: nothing more.
using TransactionStep = std::function<Result<void>()>;

class Transaction {
 public:
  explicit Transaction(const Store& store);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // The BEGIN's own result: nothing may be written when it failed.
  const Result<void>& begun() const noexcept { return begun_; }
  Result<void> commit();

 private:
  Store::Locked locked_;
  Result<void> begun_;
  bool open_ = false;
};

}  // namespace lumbrio::store
