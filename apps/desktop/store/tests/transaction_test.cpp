// A transaction over the ordinary store functions: all of it or none, and
// another thread's statement waits until it ends; no ranked lock is taken
// under it.
#include "apps/desktop/store/transaction.h"

#include "apps/desktop/store/kv.h"
#include "base/lock_order.h"
#include "base/ranked_mutex.h"
#include "tests/support/temp_profile.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace lumbrio::store::testing {
namespace {

class TransactionTest : public TempProfile {
 protected:
  void SetUp() override { open(); }
  std::string value(std::string_view key) {
    auto v = kv_get_string(*store_, key);
    if (!v) return "error";
    return *v ? **v : "absent";
  }
};

TEST_F(TransactionTest, CommitsEverythingOrNothing) {
  {
    Transaction tx(*store_);
    ASSERT_TRUE(tx.begun());
    ASSERT_TRUE(kv_set_string(*store_, "a", "1"));
    ASSERT_TRUE(kv_set_string(*store_, "b", "2"));
    ASSERT_TRUE(tx.commit());
  }
  {
    Transaction tx(*store_);
    ASSERT_TRUE(kv_set_string(*store_, "a", "changed"));
  }  // dropped: rolled back
  {
    ASSERT_TRUE(store_->lock().conn().exec(
        "CREATE TRIGGER no_c BEFORE INSERT ON kv WHEN NEW.k = 'c' BEGIN SELECT RAISE(ABORT, 'dolu'); END;"));
    Transaction tx(*store_);
    ASSERT_TRUE(kv_set_string(*store_, "b", "changed"));
    EXPECT_FALSE(kv_set_string(*store_, "c", "3"));
  }  // the caller gives up after the failed write
  EXPECT_EQ(value("a"), "1");
  EXPECT_EQ(value("b"), "2");
  EXPECT_EQ(value("c"), "absent");
}

TEST_F(TransactionTest, AnotherThreadWaitsForTheCommit) {
  std::atomic<bool> read{false};
  std::string seen;
  std::thread other;
  {
    Transaction tx(*store_);
    ASSERT_TRUE(kv_set_string(*store_, "a", "1"));
    other = std::thread([&] {
      seen = value("a");
      read = true;
    });
    ASSERT_TRUE(kv_set_string(*store_, "a", "2"));
    EXPECT_FALSE(read.load());  // still blocked on the connection lock
    ASSERT_TRUE(tx.commit());
  }
  other.join();
  EXPECT_EQ(seen, "2");
}

TEST_F(TransactionTest, TakingARankedLockUnderItAbortsWithBothNames) {
  ASSERT_TRUE(lock_order::enabled()) << "the tests' build checks the order";
  RankedMutex<std::mutex> contact(LockName::contact);
  Transaction tx(*store_);
  ASSERT_TRUE(kv_set_string(*store_, "a", "1"));  // its own calls take the connection again
  EXPECT_DEATH({ std::lock_guard inner(contact); },
               "taking Client::contact_lock while holding the store's connection lock");
}

}  // namespace
}  // namespace lumbrio::store::testing
