// The order of an account's locks, outermost first: a lock is taken only while
// none of the same rank or after it is held. The async locks (net::AsyncMutex)
// are checked per task and against the plain locks of the thread they are
// taken on; the plain ones (RankedMutex) per thread alone, so they rank after
// every async one. Held across a network wait are only a registration's, a
// user name change's and a presence run's own locks, and those a logout holds
// while it uploads the packed account (its own and the send lock). In builds
// with LUMBRIO_LOCK_ORDER_CHECKS (every build but Release) breaking the order
// aborts with both names.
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
    // One registration of the profile, across its requests to the server; it
    // stores the new Olm account under it (Client::register_lock).
    {LockName::registration, "Client::register_lock"},
    // One user name change, from the request to the store (People::username_lock).
    {LockName::username, "People::username_lock"},
    // One presence run, across its requests (Presence::run_lock).
    {LockName::presence_run, "Presence::run_lock"},
    // A pass over the scheduled messages, held across the sends that store
    // them (Schedules::scheduled_lock).
    {LockName::scheduled, "Schedules::scheduled_lock"},
    // One outbox pass, held while it encrypts and settles each row
    // (Messaging::outbox_lock).
    {LockName::outbox, "Messaging::outbox_lock"},
    // Every encryption for devices and the save of the sessions it used, and an
    // incoming batch from its first decryption to its commit (Devices::send_lock).
    {LockName::send, "Devices::send_lock"},
    // Every change of a group, from loading its state to the end of its commit.
    {LockName::group, "Groups::group_lock"},
    // Every load-change-save of a stored message.
    {LockName::message, "the message lock (messaging::MessageLock)"},
    // Every load-change-save of a contact record.
    {LockName::contact, "Client::contact_lock"},
    // Load-change-save of the story list, also from an incoming batch
    // (Stories::list_lock).
    {LockName::stories, "Stories::list_lock"},
    // Load-change-save of the sticker library (Stickers::library_lock).
    {LockName::sticker_library, "Stickers::library_lock"},
    // Load-change-save of the reminders (Schedules::reminders_lock).
    {LockName::reminders, "Schedules::reminders_lock"},
    // The Olm account and sessions (Client::e2ee).
    {LockName::olm_state, "Client::e2ee (the Olm state)"},
    // The store's one SQLite connection, a plain recursive mutex held around
    // SQL statements only (a Transaction's from BEGIN to COMMIT), mostly on the
    // blocking pool: nothing ranked but a guarded value is taken under it.
    {LockName::store_connection, "the store's connection lock (store::Store::lock)"},
    // A value's own plain lock (client::Guarded), held around a function that
    // cannot await: it takes no other lock, not even another value's.
    {LockName::guarded_value, "a guarded value's lock (client::Guarded)"},
};

}  // namespace lumbrio
