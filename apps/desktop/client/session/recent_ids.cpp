// A set for the test and a list in arrival order for the eviction.
#include "apps/desktop/client/session/recent_ids.h"

#include <algorithm>

namespace lumbrio::client {

bool RecentIds::insert(std::string_view id) {
  if (set_.contains(id)) return false;
  set_.emplace(id);
  order_.emplace_back(id);
  if (order_.size() > bound_) {
    set_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

void RecentIds::forget(std::string_view id) {
  auto found = set_.find(id);
  if (found == set_.end()) return;
  set_.erase(found);
  // Nearly always the newest entry.
  auto it = std::find(order_.rbegin(), order_.rend(), id);
  if (it != order_.rend()) order_.erase(std::next(it).base());
}

}  // namespace lumbrio::client
