// A set for the test and a list in arrival order for the eviction.
#include "apps/desktop/client/session/recent_ids.h"

#include <algorithm>

namespace lumbrio::client {

bool RecentIds::insert(std::string_view id) {
  auto [it, added] = set_.emplace(id);
  if (!added) return false;
  order_.push_back(&*it);
  if (order_.size() > bound_) {
    const std::string* oldest = order_.front();
    order_.pop_front();
    set_.erase(set_.find(*oldest));
  }
  return true;
}

void RecentIds::forget(std::string_view id) {
  auto found = set_.find(id);
  if (found == set_.end()) return;
  // Nearly always the newest entry.
  auto it = std::find(order_.rbegin(), order_.rend(), &*found);
  if (it != order_.rend()) order_.erase(std::next(it).base());
  set_.erase(found);
}

}  // namespace lumbrio::client
