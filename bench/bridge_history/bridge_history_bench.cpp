// Paging one conversation of 100,000 messages back from the newest to the
// oldest, 60 at a time: the `messages` command through the bridge host (lane,
// argument decoding, blocking pool, JSON views, reply) against the store's
// page query called directly and the same answer JSON written from its rows
// (the message views in one array), over the same pages in the same run. One
// iteration is one page; `ratio` is the direct time over the host's (the
// direct run goes first).
#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sqlite.h"
#include "proto/json_writer.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <boost/asio/thread_pool.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;

constexpr int MESSAGES = 100'000;
constexpr std::uint32_t PAGE = 60;
constexpr std::string_view CONV = "u-0123456789abcdef";

// One profile holding the conversation, opened into accounts and a host, for
// the whole run; `befores` are the pages' bounds, newest page first.
struct Program {
  asio::thread_pool tasks{2};
  asio::thread_pool blocking{2};
  store::testing::TempDir root;
  store::MemoryCredentialStore credentials;
  std::shared_ptr<EventHub> hub = std::make_shared<EventHub>();
  std::shared_ptr<accounts::Accounts> accounts;
  std::unique_ptr<Host> host;
  std::shared_ptr<HostPage> page;
  std::vector<std::optional<std::int64_t>> befores;

  Program() {
    spdlog::set_level(spdlog::level::warn);
    const client::ClientEnv env{.runtime = tasks.get_executor(), .blocking = blocking, .app_handle = hub};
    auto opened = client::open_account(env, root.path() / "p", "p", credentials);
    if (!opened) std::abort();
    fill(*(*opened)->client->store);
    accounts = std::make_shared<accounts::Accounts>(
        accounts::AccountsConfig{.app_handle = hub, .root = root.path(), .prefix = "", .fixed = true, .open = {}},
        std::vector<accounts::AccountPtr>{*opened}, "p");
    host = std::make_unique<Host>(
        HostConfig{.hub = hub, .accounts = accounts, .runtime = tasks.get_executor(), .blocking = blocking});
    page = host->attach("main", [](std::string_view, std::optional<std::string_view>) {});
  }
  ~Program() {
    tasks.stop();
    tasks.join();
    blocking.join();
  }

  void fill(store::Store& s) {
    if (!store::sqlite::run(s.lock().conn(), "BEGIN")) std::abort();
    store::ChatMessage m;
    m.conv = std::string(CONV);
    m.status = "received";
    for (int i = 0; i < MESSAGES; ++i) {
      m.id = "m" + std::to_string(i);
      m.ts = 1'700'000'000'000 + i;
      m.body = "mesaj numarası " + std::to_string(i) + ", biraz da yazı ki gerçek bir satıra benzesin";
      if (!store::insert_message(s, m)) std::abort();
    }
    if (!store::sqlite::run(s.lock().conn(), "COMMIT")) std::abort();
    std::optional<std::int64_t> before;
    for (;;) {
      auto got = store::query_messages_page(s, CONV, before, PAGE, std::nullopt);
      if (!got || got->messages.empty()) break;
      befores.push_back(before);
      before = got->messages.front().ts;
    }
  }

  store::Store& store() { return *accounts->active()->client->store; }
};

Program& program() {
  static Program p;
  return p;
}

// Wall time per page of the last direct run, in seconds.
double direct_page_seconds = 0;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string args_of(const std::optional<std::int64_t>& before) {
  return "{\"conv\":\"" + std::string(CONV) + "\",\"before\":" + (before ? std::to_string(*before) : "null") +
         ",\"limit\":" + std::to_string(PAGE) + ",\"ch\":null}";
}

void BM_PageThroughHost(benchmark::State& s) {
  Program& p = program();
  std::size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : s) {
    std::promise<Reply> done;
    p.host->invoke(p.page, "messages", JsonPayload{args_of(p.befores[next])}, {},
                   [&done](Reply r) { done.set_value(std::move(r)); });
    Reply r = done.get_future().get();
    if (r.kind != Reply::Kind::ok) s.SkipWithError(r.body.c_str());
    benchmark::DoNotOptimize(r.body.data());
    next = (next + 1) % p.befores.size();
  }
  const double per_page = seconds_since(start) / static_cast<double>(s.iterations());
  s.counters["pages"] = static_cast<double>(p.befores.size());
  if (direct_page_seconds > 0) s.counters["ratio"] = direct_page_seconds / per_page;
}

void BM_PageDirect(benchmark::State& s) {
  Program& p = program();
  std::size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : s) {
    auto got = store::query_messages_page(p.store(), CONV, p.befores[next], PAGE, std::nullopt);
    if (!got) s.SkipWithError(got.error().text().c_str());
    proto::json::Writer w = proto::json::Writer::secret(512 * (got->messages.size() + 1));
    w.begin_array();
    for (auto& m : got->messages) client::messaging::write_message_view(w, client::messaging::message_view(std::move(m)));
    w.end_array();
    const std::string answer = std::move(w).take();
    benchmark::DoNotOptimize(answer.data());
    next = (next + 1) % p.befores.size();
  }
  direct_page_seconds = seconds_since(start) / static_cast<double>(s.iterations());
  s.counters["pages"] = static_cast<double>(p.befores.size());
}

BENCHMARK(BM_PageDirect)->UseRealTime();
BENCHMARK(BM_PageThroughHost)->UseRealTime();

}  // namespace
}  // namespace lumbrio::bridge
