// The bridge as both page transports use it: built from what setup made, it
// owns the dispatcher, shares the event hub, and keeps per page the uploads
// and raw answers that wait in memory. A transport attaches each page with
// its label and event delivery, forwards the page's calls, and detaches it
// when the page reloads or goes.
//
// Answers and events come from the runtime's threads; a transport moves them
// to its own. The host must outlive the runtime's work: stop the runtime
// before the host goes.
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/main/bridge/call.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/dispatcher.h"
#include "apps/desktop/main/bridge/event_hub.h"
#include "apps/desktop/main/bridge/invoke.h"
#include "apps/desktop/main/bridge/page_buffers.h"
#include "apps/desktop/main/bridge/page_rules.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/net/task_group.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::bridge {

struct HostConfig {
  // The hub every account's environment already emits into.
  std::shared_ptr<EventHub> hub;
  // What setup opened; none: account-bound commands answer "hesaplar hazır değil".
  std::shared_ptr<accounts::Accounts> accounts;
  // The update state setup made; none: the commands bound to it find it not managed.
  std::shared_ptr<update::UpdateState> update = {};
  boost::asio::any_io_executor runtime;
  boost::asio::thread_pool& blocking;
  std::shared_ptr<net::Clock> clock = net::system_clock();
  std::span<const Command> table = command_table();
  Services services = {};
};

inline constexpr std::string_view DROP_EVENT = "drop";

// One answer as a page receives it.
struct Reply {
  enum class Kind { ok, err, raw };
  Kind kind;
  // ok: the JSON text; err: the error text as a JSON string; raw: the id
  // (32 hex digits) under which the bytes wait for one take_raw_answer.
  std::string body;
};

// "ok", "err" or "raw".
std::string_view kind_name(Reply::Kind kind) noexcept;

using ReplyCallback = std::function<void(Reply)>;

class Host;

// One attached page. Every call is answered once through its callback, unless
// the page is detached first.
class HostPage {
 public:
  HostPage(std::shared_ptr<PageLink> link, std::shared_ptr<net::Clock> clock) : link_(std::move(link)), buffers_(std::move(clock)) {}

  const std::string& label() const noexcept { return link_->label(); }
  bool attached() const { return link_->attached(); }

  Result<std::string> open_upload(std::uint64_t size) { return buffers_.open_upload(size); }
  // A failure ends the upload.
  Result<void> upload_chunk(std::string_view upload, std::span<const std::uint8_t> bytes) {
    return buffers_.add_chunk(upload, bytes);
  }
  // Once; none for an unknown, taken or expired id.
  std::optional<SecretBytes> take_raw_answer(std::string_view id) { return buffers_.take_answer(id); }

 private:
  friend class Host;
  const std::shared_ptr<PageLink> link_;
  PageBuffers buffers_;
};

class Host {
 public:
  explicit Host(HostConfig config);
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  EventHub& hub() noexcept { return *hub_; }

  std::shared_ptr<HostPage> attach(std::string label, EventDelivery events);
  // Whatever the page still had in memory is zeroed and freed; answers still
  // under way for it are dropped.
  void detach(const std::shared_ptr<HostPage>& page);

  // `payload`: the JSON arguments (empty text: none) or a raw body.
  // The callback stands for the call: the host needs no id of its own.
  void invoke(const std::shared_ptr<HostPage>& page, std::string name, Payload payload, Headers headers,
              ReplyCallback reply);
  // The finished upload `upload` of that page is the raw body; a missing or
  // unfinished one is answered with its error.
  void invoke_upload(const std::shared_ptr<HostPage>& page, std::string name, std::string_view upload,
                     Headers headers, ReplyCallback reply);

  // Answers the call with an error the transport found before the command ran.
  void refuse(const std::shared_ptr<HostPage>& page, std::string_view text, ReplyCallback reply);

  // A raw answer of any attached page, by its id (the ids are unguessable).
  std::optional<SecretBytes> take_raw_answer(std::string_view id);

  // An event of the page for the pages labelled `to`, if the page rules let
  // it pass; its payload must be one JSON object of at most EMIT_MAX_BYTES.
  Result<void> emit_to(const std::shared_ptr<HostPage>& page, std::string_view to, std::string_view name,
                       std::string_view payload);

  // Files the user dropped on the main window: readable by the commands from
  // now on, and announced to the main window's pages as "drop" {paths}.
  void files_dropped(const std::vector<std::string>& paths);

  // Ends the commands under way at their next wait and the buffers' sweep;
  // every command, under way or later, answers "uygulama kapanıyor". Waits
  // for them until `deadline`; true when they all ended. From a thread that
  // is not the runtime's.
  bool stop(std::chrono::steady_clock::time_point deadline);

 private:
  // Shared with the sweep, which outlives the host until its next wake.
  struct Pages {
    std::mutex mutex;
    std::vector<std::shared_ptr<HostPage>> list;
    std::vector<std::shared_ptr<HostPage>> snapshot();
  };
  static Resolver resolver(const std::shared_ptr<HostPage>& page, ReplyCallback reply);
  static boost::asio::awaitable<void> sweep(std::weak_ptr<Pages> pages, std::shared_ptr<net::Clock> clock);

  const std::shared_ptr<EventHub> hub_;
  const std::shared_ptr<net::Clock> clock_;
  const std::shared_ptr<HandedPaths> handed_;
  const std::shared_ptr<Pages> pages_ = std::make_shared<Pages>();
  Dispatcher dispatcher_;
  net::TaskGroup sweeping_;
};

// The largest payload of an event between the pages (a local link's offer
// stays far below it).
inline constexpr std::size_t EMIT_MAX_BYTES = 256 * 1024;

// How often idle uploads and raw answers are looked for: they go at most this
// long after their limit.
inline constexpr std::chrono::milliseconds BUFFER_SWEEP_INTERVAL{10'000};

// Request headers sent as one JSON object of texts.
Result<Headers> headers_from_json(std::string_view json);

}  // namespace lumbrio::bridge
