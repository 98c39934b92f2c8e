// Event delivery to whoever is attached.
#include "apps/desktop/main/event_hub.h"

#include <utility>

namespace lumbrio::desktop {

// Copies the receiver under the lock and calls it after release, so a receiver may itself call
// attach; a delivery under way can outlast its replacement.
void EventHub::emit(std::string_view event, std::optional<std::string_view> payload) {
  Deliver deliver;
  {
    std::lock_guard lock(lock_);
    deliver = deliver_;
  }
  if (deliver) deliver(event, payload);
}

void EventHub::attach(Deliver deliver) {
  std::lock_guard lock(lock_);
  deliver_ = std::move(deliver);
}

}  // namespace lumbrio::desktop
