// The duplicate filter of incoming envelopes: the newest ids taken for
// handling. It holds at least as many as the store keeps of the handled ones
// (filled from there at open), so that a redelivery of any envelope the
// server may still hold is known without a decryption.
#pragma once

#include "apps/desktop/client/session/keyed_hash.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace lumbrio::client {

inline constexpr std::size_t SEEN_ENVELOPES = 100'000;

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
  // Points into set_: its elements stay put when it rehashes.
  std::deque<const std::string*> order_;
};

}  // namespace lumbrio::client
