// The pages attached to the program and the one way to reach them: events to
// all (or to one page by its label) and answers to the page that asked. Any
// thread may emit; a page that reloads or closes is detached, and whatever
// still arrives for it is dropped.
#pragma once

#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/invoke.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::bridge {

// One page as a transport sees it.
class Page {
 public:
  virtual ~Page() = default;
  virtual void answer(std::uint64_t call, Answer answer) = 0;
  virtual void event(std::string_view name, std::optional<std::string_view> payload) = 0;
};

class EventHub;

// A page while it is attached.
class PageLink : public std::enable_shared_from_this<PageLink> {
 public:
  PageLink(std::string label, std::shared_ptr<Page> page) : label_(std::move(label)), page_(std::move(page)) {}

  const std::string& label() const noexcept { return label_; }
  bool attached() const;
  // The answer to call `call` of this page; dropped once the page is detached.
  Resolver resolver(std::uint64_t call);

 private:
  friend class EventHub;
  void detach();
  void event(std::string_view name, std::optional<std::string_view> payload);

  const std::string label_;
  mutable std::mutex mutex_;  // held while delivering, so nothing arrives after detach returns
  std::shared_ptr<Page> page_;
};

class EventHub final : public client::EventSink {
 public:
  std::shared_ptr<PageLink> attach(std::string label, std::shared_ptr<Page> page);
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
