// The pages attached to the program and the one way to reach them: events to
// all (or to the pages of one label) and answers to the page that asked. Any
// thread may emit; a page that reloads or closes is detached, and whatever
// still arrives for it is dropped. It is every account's event sink and
// carries the process-wide events too.
#pragma once

#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/invoke.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::bridge {

// How a transport hands one event to its page: name, JSON payload or none.
using EventDelivery = std::function<void(std::string_view name, std::optional<std::string_view> payload)>;

class EventHub;

// A page while it is attached.
class PageLink : public std::enable_shared_from_this<PageLink> {
 public:
  PageLink(std::string label, EventDelivery deliver) : label_(std::move(label)), deliver_(std::move(deliver)) {}

  const std::string& label() const noexcept { return label_; }
  bool attached() const;
  // An answer for this page: handed to `deliver` while the page is attached,
  // dropped once it is not.
  Resolver resolver(Resolver::Deliver deliver);

 private:
  friend class EventHub;
  void detach();
  void event(std::string_view name, std::optional<std::string_view> payload);

  const std::string label_;
  // Held while delivering, so nothing arrives after detach returns.
  mutable std::mutex mutex_;
  bool attached_ = true;
  EventDelivery deliver_;
};

class EventHub final : public client::EventSink {
 public:
  std::shared_ptr<PageLink> attach(std::string label, EventDelivery deliver);
  void detach(const std::shared_ptr<PageLink>& link);

  // To every attached page.
  void emit(std::string_view event, std::optional<std::string_view> payload) override;
  // To the pages with this label only.
  void emit_to(std::string_view label, std::string_view event, std::optional<std::string_view> payload);

 private:
  std::vector<std::shared_ptr<PageLink>> snapshot() const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<PageLink>> links_;
};

}  // namespace lumbrio::bridge
