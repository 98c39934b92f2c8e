// The duplicate filter of incoming envelopes: the newest ids taken for
// handling, in memory only.
#pragma once

#include "apps/desktop/client/session/keyed_hash.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace lumbrio::client {

inline constexpr std::size_t SEEN_ENVELOPES = 4096;

class RecentIds {
 public:
  explicit RecentIds(std::size_t bound = SEEN_ENVELOPES) : bound_(bound) {}

  // True when the id is new; it is then held, and the oldest id goes once
  // more than the bound are held.
  bool insert(std::string_view id);
  // Lets an id in again (its envelope was not used up and may come back).
  void forget(std::string_view id);
  bool contains(std::string_view id) const { return set_.contains(id); }
  std::size_t size() const noexcept { return order_.size(); }

 private:
  std::size_t bound_;
  TextSet set_;
  std::deque<std::string> order_;
};

}  // namespace lumbrio::client
