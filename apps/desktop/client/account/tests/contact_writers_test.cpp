// Writers of contact records that must wait for another writer's
// load-change-save: without the contact lock, a stale copy saved after theirs
// wipes out their change.
#include "apps/desktop/client/account/account.h"
#include "apps/desktop/client/calls/call_log.h"
#include "apps/desktop/client/messaging/mark_read.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/net/blocking.h"

#include <chrono>
#include <functional>

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;

// Turns a result of whatever type into success or failure, so that writers with different result
// types fit the one signature of Case::write. The error itself is dropped.
template <class T>
asio::awaitable<bool> succeeded(asio::awaitable<Result<T>> task) {
  co_return static_cast<bool>(co_await std::move(task));
}

// Lets the strand and the (one-thread) blocking pool finish what was already posted.
asio::awaitable<void> drain(Client& client) {
  // Each round queues an empty job behind those already in the pool, then comes back to the
  // strand. One round would not do for a writer that hops between the two before it reaches the
  // lock.
  for (int i = 0; i < 3; ++i) co_await net::run_blocking(client.blocking, [] {});
}

using ContactWritersTest = OfflineAccountTest;

// The test plays the other writer: it takes the contact lock, loads, lets the writer under test
// run up against the lock, then saves and releases.
TEST_F(ContactWritersTest, WaitForAChangeInProgressAndKeepIt) {
  struct Case {
    std::string name;
    std::function<asio::awaitable<bool>(Account&, const std::string&)> write;
    std::function<bool(const store::Contact&)> written;
  };
  const std::vector<Case> cases = {
      {"mark_read",
       [](Account& a, const std::string& conv) { return succeeded(messaging::mark_read(*a.messaging, conv)); },
       [](const store::Contact& c) { return c.unread_ids.empty(); }},
      {"reset_profile_sent", [](Account& a, const std::string&) { return succeeded(people::reset_profile_sent(*a.people)); },
       [](const store::Contact& c) { return !c.profile_sent; }},
      {"record_call",
       [](Account& a, const std::string& conv) {
         return succeeded(calls::record_call(*a.client, *a.calls, conv, "Gelen arama", false, std::nullopt));
       },
       [](const store::Contact& c) { return c.last_body == "Gelen arama"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store::Contact record;
    record.user_id = "u-" + c.name;
    // The flag and the unread id start as the opposite of what reset_profile_sent and mark_read
    // leave behind, so `written` can't hold before the writer has run.
    record.profile_sent = true;
    record.unread_ids = {"m1"};
    save(record);

    // Another writer is between its load and its save.
    auto held = run(*client_, client_->contact_lock.lock());
    // Loaded before the writer starts: had the writer saved early, saving this copy would undo its
    // change and the last check would fail.
    store::Contact stale = **store::load_contact(store(), record.user_id);
    auto done = start(*client_, c.write(account(*client_), record.user_id));
    run(*client_, drain(*client_));
    // A zero wait only polls. A timeout after the drain means the writer is still held up by the
    // lock.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    stale.nickname = "kept";
    save(stale);
    // Released only after the save, so the writer's own load finds the nickname.
    held.release();

    ASSERT_TRUE(done.get());
    const store::Contact after = **store::load_contact(store(), record.user_id);
    // The nickname shows that the writer loaded after the other save; the next check shows that
    // its own change was stored as well.
    EXPECT_EQ(after.nickname, "kept");
    EXPECT_TRUE(c.written(after));
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
