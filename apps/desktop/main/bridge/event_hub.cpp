// Delivery takes a copy of the attached list, so a page may attach or detach
// while an event is under way without holding up the others.
#include "apps/desktop/main/bridge/event_hub.h"

#include <algorithm>

namespace lumbrio::bridge {

bool PageLink::attached() const {
  std::lock_guard lock(mutex_);
  return page_ != nullptr;
}

Resolver PageLink::resolver(std::uint64_t call) {
  return Resolver([self = shared_from_this(), call](Answer answer) {
    std::lock_guard lock(self->mutex_);
    if (self->page_) self->page_->answer(call, std::move(answer));
  });
}

void PageLink::detach() {
  std::lock_guard lock(mutex_);
  page_.reset();
}

void PageLink::event(std::string_view name, std::optional<std::string_view> payload) {
  std::lock_guard lock(mutex_);
  if (page_) page_->event(name, payload);
}

std::shared_ptr<PageLink> EventHub::attach(std::string label, std::shared_ptr<Page> page) {
  auto link = std::make_shared<PageLink>(std::move(label), std::move(page));
  std::lock_guard lock(mutex_);
  links_.push_back(link);
  return link;
}

void EventHub::detach(const std::shared_ptr<PageLink>& link) {
  {
    std::lock_guard lock(mutex_);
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
