// The order of an account's locks, outermost first: a task takes a lock only
// while it holds none of the same rank or after it. None is held across a
// network wait. In builds with LUMBRIO_LOCK_ORDER_CHECKS (every build but
// Release) a task that breaks the order aborts with both names.
#pragma once

#include "apps/desktop/net/lock_name.h"

#include <string_view>

namespace lumbrio::net {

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
    // The Olm account and sessions (Client::e2ee); the store's own connection
    // lock, a plain mutex, comes after all of these.
    {LockName::olm_state, "Client::e2ee (the Olm state)"},
};

}  // namespace lumbrio::net
