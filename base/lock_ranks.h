// The order of an account's locks, outermost first: a lock is taken only while
// none of the same rank or after it is held. The async locks (net::AsyncMutex)
// are checked per task and against the plain locks of the thread they are
// taken on; the plain ones (RankedMutex) per thread alone, so they rank after
// every async one. None is held across a network wait. In builds with
// LUMBRIO_LOCK_ORDER_CHECKS (every build but Release) breaking the order aborts
// with both names.
#pragma once

#include "base/lock_name.h"

#include <string_view>

namespace lumbrio {

struct LockRank {
  LockName name;
  std::string_view text;  // what an abort calls it
};

inline constexpr LockRank LOCK_RANKS[] = {
    // A logout, from setting `leaving` to the end of its try (Client::leave_lock).
    {LockName::leave, "Client::leave_lock"},
    // Every encryption for devices and the save of the sessions it used, and an
    // incoming batch from its first decryption to its commit (Devices::send_lock).
    {LockName::send, "Devices::send_lock"},
    // Every change of a group, from loading its state to the end of its commit.
    {LockName::group, "Groups::group_lock"},
    // Every load-change-save of a stored message.
    {LockName::message, "the message lock (messaging::MessageLock)"},
    // Every load-change-save of a contact record.
    {LockName::contact, "Client::contact_lock"},
    // The Olm account and sessions (Client::e2ee).
    {LockName::olm_state, "Client::e2ee (the Olm state)"},
    // The store's one SQLite connection, a plain recursive mutex held around
    // SQL statements only (a Transaction's from BEGIN to COMMIT), mostly on the
    // blocking pool: nothing ranked is taken under it.
    {LockName::store_connection, "the store's connection lock (store::Store::lock)"},
};

}  // namespace lumbrio
