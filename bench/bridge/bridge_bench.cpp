// Round trips of get_settings and accounts_list, one at a time, through the
// bridge host (lane, argument decoding, answer and reply) against the same
// command body awaited directly, in the same run over one real profile; and,
// for context, the test host's page socket over loopback on top of the host.
#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/main/bridge/account_commands.h"
#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/bridge/settings_commands.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "bench/support/opened_host.h"
#include "tests/headless/http_server.h"
#include "tests/headless/web_root.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>
#include <memory>
#include <optional>
#include <string>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;

// One profile opened into accounts and a host over them, for the whole run.
struct Program : client::bench::OpenedHost {
  // Handed to each `Call` that `direct` builds; `through_host` does not pass it.
  std::shared_ptr<ManagedAccounts> state;
  std::shared_ptr<HostPage> page;

  Program() {
    // The base class has already been constructed here, so its accounts, blocking pool and host
    // can be used.
    state = std::make_shared<ManagedAccounts>(AccountList{accounts, blocking});
    // The page's event callback does nothing, since replies reach the benchmarks through the
    // callback given to `invoke`.
    page = host->attach("main", [](std::string_view, std::optional<std::string_view>) {});
  }
};

// Built on the first call, which each benchmark makes before its loop, so opening the profile is
// not timed.
Program& program() {
  static Program p;
  return p;
}

// Scans the table in order and aborts on an unknown name, so a misspelt benchmark stops the run.
const Command& command(std::string_view name) {
  for (const Command& c : command_table())
    if (c.name == name) return c;
  std::abort();
}

void through_host(benchmark::State& s, const char* name) {
  Program& p = program();
  for (auto _ : s) {
    std::promise<Reply> done;
    // `done` is captured by reference and lives for one iteration; the wait on its future below
    // keeps it alive until the reply comes and keeps calls one at a time.
    p.host->invoke(p.page, name, JsonPayload{}, {}, [&done](Reply r) { done.set_value(std::move(r)); });
    Reply r = done.get_future().get();
    if (r.kind != Reply::Kind::ok) s.SkipWithError(r.body.c_str());
    benchmark::DoNotOptimize(r.body.data());
  }
}

// The body and its writer awaited on a strand of the same runtime, as the lane runs them.
void direct(benchmark::State& s, const char* name, Body body) {
  Program& p = program();
  auto lane = asio::make_strand(p.tasks.get_executor());
  const Services services;
  for (auto _ : s) {
    // The resolver drops its answer because the result comes back as the coroutine's return value.
    Invoke invoke{.name = name, .payload = JsonPayload{}, .headers = {}, .caller = "main", .resolver = Resolver([](Answer) {})};
    // Built afresh each time, so the table lookup and the reads of the active account count
    // towards the direct time.
    Call call{.command = command(name),
              .invoke = invoke,
              .services = services,
              .args = {},
              .account = p.accounts->active(),
              .client = p.accounts->active()->client,
              .state = p.state,
              .accounts = p.state->list(),
              .update = {},
              .after_answer = {}};
    // The coroutine uses the captures stored in this lambda object, so it needs a name that
    // outlives the run; a temporary could be gone before the body finishes.
    auto awaited = [&]() -> asio::awaitable<std::optional<Answer>> { co_return co_await body(call); };
    // Blocks this thread until the strand has run the body; an exception thrown there is rethrown
    // by `get()`.
    std::optional<Answer> a = asio::co_spawn(lane, awaited(), asio::use_future).get();
    if (!a->ok()) s.SkipWithError(a->text().c_str());
    benchmark::DoNotOptimize(a->text().data());
  }
}

// The test host's HTTP server on its own thread, and one page socket to it
// that has sent its token.
struct Socket {
  static constexpr std::string_view TOKEN = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  // Members are destroyed in reverse order, so the socket goes before `client_io` and the server
  // before `server_io`.
  store::testing::TempDir web_dir;
  std::optional<headless::WebRoot> web;
  asio::io_context server_io;
  std::unique_ptr<headless::HttpServer> server;
  std::thread server_thread;
  asio::io_context client_io;
  boost::beast::websocket::stream<asio::ip::tcp::socket> ws{client_io};
  std::uint64_t next_call = 1;

  explicit Socket(Host& host) {
    std::ofstream(web_dir.path() / "index.html") << "<!doctype html><title>bench</title>";
    auto loaded = headless::WebRoot::load(web_dir.path());
    if (!loaded) std::abort();
    web.emplace(std::move(*loaded));
    server = std::make_unique<headless::HttpServer>(server_io, *web, host, std::string(TOKEN));
    // `run()` returns once its context has no work left, so the server is started before the
    // thread that runs it.
    server->start();
    server_thread = std::thread([this] { server_io.run(); });
    const std::string origin = server->origin();
    // Takes what follows the last colon, as the scheme has one too: an origin ending in ":8080"
    // gives "8080".
    const std::string port = origin.substr(origin.rfind(':') + 1);
    asio::ip::tcp::resolver resolver(client_io);
    asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", port));
    // Adds the server's own origin to the upgrade request; it has to be set before the handshake
    // sends that request.
    ws.set_option(boost::beast::websocket::stream_base::decorator(
        [origin](boost::beast::websocket::request_type& req) { req.set(boost::beast::http::field::origin, origin); }));
    ws.handshake("127.0.0.1:" + port, std::string(headless::BRIDGE_PATH));
    ws.text(true);
    ws.write(asio::buffer(TOKEN));
  }
  // Closes while the server thread still runs, so the peer can answer the close; stopping the
  // context then lets `run()` return, without which the join could wait forever.
  ~Socket() {
    boost::system::error_code ignored;
    ws.close(boost::beast::websocket::close_code::normal, ignored);
    server_io.stop();
    server_thread.join();
  }

  // One call and its answer frame (no events come for these commands).
  std::string round_trip(std::string_view name) {
    // The first call for get_settings gives {"call":1,"cmd":"get_settings","args":{}}. The name is
    // inserted without escaping, so it must need none.
    const std::string frame = "{\"call\":" + std::to_string(next_call++) + ",\"cmd\":\"" + std::string(name) + "\",\"args\":{}}";
    ws.write(asio::buffer(frame));
    boost::beast::flat_buffer buffer;
    // Takes the next frame as the answer without comparing call numbers, which holds only with one
    // call in flight.
    ws.read(buffer);
    return boost::beast::buffers_to_string(buffer.data());
  }
};

void over_socket(benchmark::State& s, const char* name) {
  Program& p = program();
  // Shared by both socket benchmarks. It is constructed after `program()`, so at exit it is
  // destroyed first, while the host it serves still exists.
  static Socket socket(*p.host);
  for (auto _ : s) {
    const std::string answer = socket.round_trip(name);
    // A plain text search, which keeps JSON parsing out of the measured time.
    if (answer.find("\"ok\"") == std::string::npos) s.SkipWithError(answer.c_str());
    benchmark::DoNotOptimize(answer.data());
  }
}

void BM_GetSettingsThroughHost(benchmark::State& s) { through_host(s, "get_settings"); }
// The body given is what runs, while the name only fills in the invocation and table entry, so the
// two must belong to the same command.
void BM_GetSettingsDirect(benchmark::State& s) { direct(s, "get_settings", get_settings); }
void BM_AccountsListThroughHost(benchmark::State& s) { through_host(s, "accounts_list"); }
void BM_AccountsListDirect(benchmark::State& s) { direct(s, "accounts_list", accounts_list); }
void BM_GetSettingsOverSocket(benchmark::State& s) { over_socket(s, "get_settings"); }
void BM_AccountsListOverSocket(benchmark::State& s) { over_socket(s, "accounts_list"); }

// Wall time is used because the work happens on other threads while this one waits, which its own
// CPU time would miss.
BENCHMARK(BM_GetSettingsDirect)->UseRealTime();
BENCHMARK(BM_GetSettingsThroughHost)->UseRealTime();
BENCHMARK(BM_AccountsListDirect)->UseRealTime();
BENCHMARK(BM_AccountsListThroughHost)->UseRealTime();
BENCHMARK(BM_GetSettingsOverSocket)->UseRealTime();
BENCHMARK(BM_AccountsListOverSocket)->UseRealTime();

}  // namespace
}  // namespace lumbrio::bridge
