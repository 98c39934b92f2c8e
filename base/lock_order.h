// The rank check of lock_ranks.h shared by both kinds of lock: the order of two
// names, the abort that names both, and the plain locks each thread holds
// (kept by RankedMutex, consulted by net's task check too).
#pragma once

#include "base/lock_name.h"

namespace lumbrio::lock_order {

// False where the build has the checks off (Release); nothing is recorded then.
bool enabled() noexcept;

// Whether a lock of `wanted` may be taken while one of `held` is held: only
// when `held` ranks strictly before it. Unranked names are never in the way.
bool may_take(LockName held, LockName wanted) noexcept;

// Prints "lock order broken: taking WANTED while holding HELD" and aborts.
[[noreturn]] void broken(LockName wanted, LockName held) noexcept;

// Before this thread waits for `wanted`: aborts when it holds a plain lock in
// the way. `mutex`, when this thread already holds it and `recursive`, is not in
// the way (a recursive mutex taken again cannot wait).
void check_thread(LockName wanted, const void* mutex = nullptr, bool recursive = false);

// This thread now holds `mutex` (once more), or has let go of it once.
void thread_took(LockName name, const void* mutex);
void thread_released(const void* mutex) noexcept;

}  // namespace lumbrio::lock_order
