// The held locks of every task in one short list under a mutex: a task holds
// two or three at a time, so a scan is as quick as any index.
#include "apps/desktop/net/lock_order.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace lumbrio::net::lock_order {
namespace {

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

void check(const boost::asio::cancellation_slot& task, LockName name) {
  if (name == LockName::unranked) return;
  ::lumbrio::lock_order::check_thread(name);
  if (!task.is_connected()) return;
  LockName holding = LockName::unranked;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const Held& h : r.held) {
      if (h.task == task && !::lumbrio::lock_order::may_take(h.name, name)) holding = h.name;
    }
  }
  if (holding != LockName::unranked) ::lumbrio::lock_order::broken(name, holding);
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
