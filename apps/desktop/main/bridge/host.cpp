// Every answer takes one road to its page: through the page's link (dropped
// once the page is detached), raw bytes parked in the page's buffers, errors
// written as JSON strings.
#include "apps/desktop/main/bridge/host.h"

#include "apps/desktop/main/bridge/texts.h"
#include "proto/json_codec.h"
#include "proto/json_document.h"
#include "proto/json_writer.h"

#include <algorithm>
#include <map>
#include <utility>

namespace lumbrio::bridge {
namespace {

// Null when setup opened no accounts; the constructor then gives the dispatcher no account state
// at all.
std::shared_ptr<AccountState> managed(const HostConfig& config) {
  if (!config.accounts) return nullptr;
  return std::make_shared<ManagedAccounts>(AccountList{config.accounts, config.blocking});
}

// The writer adds the quotes and escapes, so an error text that itself holds a quote still reaches
// the page as one valid JSON string.
std::string json_string(std::string_view text) {
  proto::json::Writer w;
  w.string(text);
  return std::move(w).take();
}

}  // namespace

std::string_view kind_name(Reply::Kind kind) noexcept {
  switch (kind) {
    case Reply::Kind::ok: return "ok";
    case Reply::Kind::err: return "err";
    case Reply::Kind::raw: return "raw";
  }
  // Reached only by a value outside the enum, which then reads as an error.
  return "err";
}

// Copies the shared pointers under the lock, so callers walk the pages without holding it, and a
// page detached meanwhile stays alive until the copy goes.
std::vector<std::shared_ptr<HostPage>> Host::Pages::snapshot() {
  std::lock_guard lock(mutex);
  return list;
}

// Members are initialized in the order they are declared: handed_ must stay ahead of dispatcher_,
// whose initializer moves config.services away.
Host::Host(HostConfig config)
    : hub_(std::move(config.hub)),
      clock_(std::move(config.clock)),
      handed_(config.services.handed),
      dispatcher_(config.table, config.runtime, config.blocking, std::move(config.services)),
      sweeping_(config.runtime) {
  if (auto state = managed(config)) dispatcher_.manage(std::move(state));
  if (config.update) dispatcher_.manage(std::move(config.update));
  sweeping_.spawn(sweep(pages_, clock_));
}

// Both are told to stop before the wait begins, so the sweep is stopped even when the deadline
// passes. The result speaks for the dispatcher's commands alone.
bool Host::stop(std::chrono::steady_clock::time_point deadline) {
  dispatcher_.stop();
  sweeping_.stop();
  return dispatcher_.wait_ended(deadline);
}

boost::asio::awaitable<void> Host::sweep(std::weak_ptr<Pages> pages, std::shared_ptr<net::Clock> clock) {
  for (;;) {
    co_await clock->sleep(BUFFER_SWEEP_INTERVAL);
    // Locked anew after each sleep and released at the end of the round, so a sleeping sweep does
    // not keep the list alive; once the host is gone it ends here.
    auto alive = pages.lock();
    if (!alive) co_return;
    for (const auto& page : alive->snapshot()) page->buffers_.expire();
  }
}

std::shared_ptr<HostPage> Host::attach(std::string label, EventDelivery events) {
  auto page = std::make_shared<HostPage>(hub_->attach(std::move(label), std::move(events)), clock_);
  std::lock_guard lock(pages_->mutex);
  pages_->list.push_back(page);
  return page;
}

void Host::detach(const std::shared_ptr<HostPage>& page) {
  {
    // The lock covers the list alone and is released before the hub is called.
    std::lock_guard lock(pages_->mutex);
    std::erase(pages_->list, page);
  }
  // The link first: once it is detached no raw answer can be parked any more.
  hub_->detach(page->link_);
  page->buffers_.clear();
}

Resolver Host::resolver(const std::shared_ptr<HostPage>& page, ReplyCallback reply) {
  // The callback owns a share of the page, so its buffers still exist when an answer comes in
  // after a detach.
  return page->link_->resolver([page, reply = std::move(reply)](Answer answer) {
    switch (answer.kind()) {
      case Answer::Kind::json: reply(Reply{Reply::Kind::ok, std::move(answer).take_text()}); return;
      case Answer::Kind::error: reply(Reply{Reply::Kind::err, json_string(answer.text())}); return;
      case Answer::Kind::bytes:
        // The bytes stay in the page's buffers; the reply carries only the id to fetch them with.
        reply(Reply{Reply::Kind::raw, page->buffers_.hold_answer(std::move(answer).take_bytes())});
        return;
    }
  });
}

void Host::invoke(const std::shared_ptr<HostPage>& page, std::string name, Payload payload, Headers headers,
                  ReplyCallback reply) {
  dispatcher_.dispatch(Invoke{.name = std::move(name),
                              .payload = std::move(payload),
                              .headers = std::move(headers),
                              .caller = page->label(),
                              .resolver = resolver(page, std::move(reply))});
}

void Host::invoke_upload(const std::shared_ptr<HostPage>& page, std::string name, std::string_view upload,
                         Headers headers, ReplyCallback reply) {
  auto body = page->buffers_.take_upload(upload);
  if (!body) {
    // The local keeps the error alive while refuse reads its text; refuse copies that text into
    // the answer.
    const Error error = body.error();
    refuse(page, error.text(), std::move(reply));
    return;
  }
  invoke(page, std::move(name), std::move(*body), std::move(headers), std::move(reply));
}

void Host::refuse(const std::shared_ptr<HostPage>& page, std::string_view text, ReplyCallback reply) {
  resolver(page, std::move(reply)).answer(Answer::error(std::string(text)));
}

std::optional<SecretBytes> Host::take_raw_answer(std::string_view id) {
  // The id does not say which page parked the bytes, so the pages are asked in turn until one
  // gives them up.
  for (const auto& page : pages_->snapshot())
    if (auto bytes = page->take_raw_answer(id)) return bytes;
  return std::nullopt;
}

Result<void> Host::emit_to(const std::shared_ptr<HostPage>& page, std::string_view to, std::string_view name,
                           std::string_view payload) {
  // The rules and the size are tested before anything is parsed. A payload of 262144 bytes passes
  // the size test and 262145 does not; [1] is valid JSON but fails below, as its root is no
  // object.
  if (!page_may_emit(page->label(), to, name)) return fail(EVENT_REFUSED_TEXT);
  // The other page's transport puts the payload into its frames as it is.
  if (payload.size() > EMIT_MAX_BYTES) return fail(EVENT_INVALID_TEXT);
  auto parsed = proto::json::Document::parse(payload);
  if (!parsed || parsed->root().kind() != proto::json::Kind::Object) return fail(EVENT_INVALID_TEXT);
  hub_->emit_to(to, name, payload);
  return {};
}

void Host::files_dropped(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // Handed over before the event goes out, so a page that reacts at once with a read already
  // passes the check.
  handed_->hand(paths, PathUse::read);
  proto::json::Writer w;
  w.begin_object();
  w.key("paths");
  w.begin_array();
  for (const auto& p : paths) w.string(p);
  w.end_array();
  w.end_object();
  hub_->emit_to(MAIN_PAGE_LABEL, DROP_EVENT, std::move(w).take());
}

Result<Headers> headers_from_json(std::string_view json) {
  // Going through a map sorts the headers by name and leaves each name once: {"b":"1","a":"2"}
  // gives a, then b.
  auto read = proto::json::from_json<std::map<std::string, std::string>>(json);
  if (!read) return fail(HEADERS_INVALID_TEXT);
  return Headers(read->begin(), read->end());
}

}  // namespace lumbrio::bridge
