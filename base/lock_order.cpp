// The one reader of the rank table. A thread holds two or three plain locks at
// most, so its held locks are a short list scanned whole.
#include "base/lock_order.h"

#include "base/lock_ranks.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace lumbrio::lock_order {
namespace {

// Must name the last enumerator, since the check below counts from 1 up to it.
constexpr LockName LAST_NAME = LockName::guarded_value;

// Runs at compile time. The count per name catches missing and repeated rows, and the size
// comparison catches a row for unranked or for a name past LAST_NAME.
constexpr bool every_name_ranked_once() {
  for (int n = 1; n <= static_cast<int>(LAST_NAME); ++n) {
    int count = 0;
    for (const LockRank& r : LOCK_RANKS) count += static_cast<int>(r.name) == n;
    if (count != 1) return false;
  }
  return std::size(LOCK_RANKS) == static_cast<std::size_t>(LAST_NAME);
}
static_assert(every_name_ranked_once(), "every LockName but unranked has one row in LOCK_RANKS");

// The returned pointer doubles as the rank, as its position in the table is the order. Null means
// unranked.
const LockRank* rank_of(LockName name) noexcept {
  auto it = std::find_if(std::begin(LOCK_RANKS), std::end(LOCK_RANKS), [name](const LockRank& r) { return r.name == name; });
  return it == std::end(LOCK_RANKS) ? nullptr : &*it;
}

struct HeldHere {
  const void* mutex;
  LockName name;
  unsigned depth;  // a recursive mutex taken again
};

// Being thread_local, the list needs no lock of its own, and one thread never sees what another
// holds.
std::vector<HeldHere>& held_here() {
  thread_local std::vector<HeldHere> held;
  return held;
}

}  // namespace

bool enabled() noexcept {
#ifdef LUMBRIO_LOCK_ORDER_CHECKS
  return true;
#else
  return false;
#endif
}

bool may_take(LockName held, LockName wanted) noexcept {
  const LockRank* h = rank_of(held);
  const LockRank* w = rank_of(wanted);
  // Both pointers lie in one array, so comparing them compares rows: message may follow group, but
  // not the reverse, and equal names fail too.
  return !h || !w || h < w;
}

void broken(LockName wanted, LockName held) noexcept {
  const LockRank* w = rank_of(wanted);
  const LockRank* h = rank_of(held);
  const std::string_view wt = w ? w->text : "an unranked lock", ht = h ? h->text : "an unranked lock";
  std::fprintf(stderr, "lock order broken: taking %.*s while holding %.*s\n", static_cast<int>(wt.size()), wt.data(),
               static_cast<int>(ht.size()), ht.data());
  std::abort();
}

void check_thread(LockName wanted, const void* mutex, bool recursive) {
  for (const HeldHere& h : held_here()) {
    // Only the very same mutex is passed over; a second mutex with the same name still breaks the
    // order.
    if (recursive && h.mutex == mutex) continue;
    if (!may_take(h.name, wanted)) broken(wanted, h.name);
  }
}

void thread_took(LockName name, const void* mutex) {
  auto& held = held_here();
  auto it = std::find_if(held.begin(), held.end(), [mutex](const HeldHere& h) { return h.mutex == mutex; });
  if (it != held.end()) {
    // A recursive mutex keeps one entry, so two takes need two releases before it leaves the list.
    ++it->depth;
  } else {
    held.push_back({mutex, name, 1});
  }
}

void thread_released(const void* mutex) noexcept {
  auto& held = held_here();
  auto it = std::find_if(held.begin(), held.end(), [mutex](const HeldHere& h) { return h.mutex == mutex; });
  // A mutex that is not on the list is ignored.
  if (it != held.end() && --it->depth == 0) held.erase(it);
}

}  // namespace lumbrio::lock_order
