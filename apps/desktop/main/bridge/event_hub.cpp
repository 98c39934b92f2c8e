// Delivery takes a copy of the attached list, so a page may attach or detach
// while an event is under way without holding up the others.
#include "apps/desktop/main/bridge/event_hub.h"

#include <algorithm>

namespace lumbrio::bridge {

bool PageLink::attached() const {
  std::lock_guard lock(mutex_);
  return attached_;
}

Resolver PageLink::resolver(Resolver::Deliver deliver) {
  // The resolver holds the link itself, so a late answer still finds a live mutex after the hub
  // has let the page go. `deliver` runs under that mutex and must not call back into this link, or
  // it deadlocks.
  return Resolver([self = shared_from_this(), deliver = std::move(deliver)](Answer answer) {
    std::lock_guard lock(self->mutex_);
    if (self->attached_) deliver(std::move(answer));
  });
}

void PageLink::detach() {
  std::lock_guard lock(mutex_);
  attached_ = false;
  deliver_ = nullptr;
}

void PageLink::event(std::string_view name, std::optional<std::string_view> payload) {
  std::lock_guard lock(mutex_);
  if (attached_) deliver_(name, payload);
}

std::shared_ptr<PageLink> EventHub::attach(std::string label, EventDelivery deliver) {
  auto link = std::make_shared<PageLink>(std::move(label), std::move(deliver));
  std::lock_guard lock(mutex_);
  links_.push_back(link);
  return link;
}

void EventHub::detach(const std::shared_ptr<PageLink>& link) {
  {
    std::lock_guard lock(mutex_);
    // Removed from the list first, so later events pass it by; the link is then closed for those
    // already holding a snapshot. `link->detach()` waits for a delivery under way, so calling this
    // from inside that delivery would deadlock.
    std::erase(links_, link);
  }
  link->detach();
}

std::vector<std::shared_ptr<PageLink>> EventHub::snapshot() const {
  std::lock_guard lock(mutex_);
  return links_;
}

void EventHub::emit(std::string_view event, std::optional<std::string_view> payload) {
  for (const auto& link : snapshot()) link->event(event, payload);
}

void EventHub::emit_to(std::string_view label, std::string_view event, std::optional<std::string_view> payload) {
  for (const auto& link : snapshot())
    if (link->label() == label) link->event(event, payload);
}

}  // namespace lumbrio::bridge
