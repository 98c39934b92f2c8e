// The held locks of every task in one short list under a mutex: a task holds
// two or three at a time, so a scan is as quick as any index.
#include "apps/desktop/net/lock_order.h"

#include "apps/desktop/net/lock_ranks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

namespace lumbrio::net::lock_order {
namespace {

constexpr bool every_name_ranked_once() {
  for (int n = 1; n <= static_cast<int>(LockName::olm_state); ++n) {
    int count = 0;
    for (const LockRank& r : LOCK_RANKS) count += static_cast<int>(r.name) == n;
    if (count != 1) return false;
  }
  return std::size(LOCK_RANKS) == static_cast<std::size_t>(LockName::olm_state);
}
static_assert(every_name_ranked_once(), "every LockName but unranked has one row in LOCK_RANKS");

const LockRank& rank_of(LockName name) {
  return *std::find_if(std::begin(LOCK_RANKS), std::end(LOCK_RANKS), [name](const LockRank& r) { return r.name == name; });
}

struct Held {
  std::uint64_t token;
  boost::asio::cancellation_slot task;
  LockName name;
};

struct Registry {
  std::mutex mutex;
  std::vector<Held> held;
  std::uint64_t next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

bool enabled() noexcept {
#ifdef LUMBRIO_LOCK_ORDER_CHECKS
  return true;
#else
  return false;
#endif
}

void check(const boost::asio::cancellation_slot& task, LockName name) {
  if (!task.is_connected() || name == LockName::unranked) return;
  const LockRank* wanted = &rank_of(name);
  const LockRank* holding = nullptr;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const Held& h : r.held) {
      if (h.task == task && &rank_of(h.name) >= wanted) holding = &rank_of(h.name);
    }
  }
  if (!holding) return;
  std::fprintf(stderr, "lock order broken: taking %.*s while holding %.*s\n", static_cast<int>(wanted->text.size()),
               wanted->text.data(), static_cast<int>(holding->text.size()), holding->text.data());
  std::abort();
}

std::uint64_t taken(const boost::asio::cancellation_slot& task, LockName name) {
  if (!task.is_connected() || name == LockName::unranked) return 0;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const std::uint64_t token = r.next++;
  r.held.push_back({token, task, name});
  return token;
}

void released(std::uint64_t token) noexcept {
  if (token == 0) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.held, [token](const Held& h) { return h.token == token; });
}

}  // namespace lumbrio::net::lock_order
