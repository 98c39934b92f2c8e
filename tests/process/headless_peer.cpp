// The page socket's frames over Beast: the token first, then one
// {"call","cmd","args"} frame per command (or {"call","cmd","headers","raw"}
// and its binary frame); events in between are skipped.
#include "tests/process/headless_peer.h"

#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <signal.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <sstream>

namespace lumbrio::desktop::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

constexpr auto START_WAIT = std::chrono::seconds(30);
// Bounds one connect, handshake, write or read, and the wait in kill().
constexpr auto STEP_WAIT = std::chrono::seconds(15);
// Events come between the answers: a busy host may have sent thousands.
constexpr auto ANSWER_WAIT = std::chrono::seconds(60);

struct FirstLine {
  std::string origin;
  std::string token;
};
struct AnswerFrame {
  std::uint64_t call = 0;
  proto::json::RawJson ok;  // "null" for a command without a result
  std::optional<std::string> err;
};

}  // namespace
}  // namespace lumbrio::desktop::testing

namespace lumbrio::proto::json {

using namespace lumbrio::desktop::testing;

template <>
struct Record<FirstLine> {
  static constexpr std::string_view name = "FirstLine";
  static constexpr auto fields =
      std::tuple{field("origin", &FirstLine::origin, defaulted), field("token", &FirstLine::token, defaulted)};
};
template <>
struct Record<AnswerFrame> {
  static constexpr std::string_view name = "AnswerFrame";
  static constexpr auto fields = std::tuple{field("call", &AnswerFrame::call, defaulted),
                                            field("ok", &AnswerFrame::ok, defaulted),
                                            field("err", &AnswerFrame::err, defaulted)};
};

}  // namespace lumbrio::proto::json

namespace lumbrio::desktop::testing {
namespace {

// The host's first line among the log lines of `output`, once it is there.
std::optional<FirstLine> first_line(const std::filesystem::path& output) {
  // The whole file is read anew on each poll, and the earliest line that parses with a token wins.
  // The file is appended to, so each start needs an output_name of its own, or the line of an
  // earlier run would be found.
  std::istringstream lines(read_text(output));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("{")) continue;
    if (auto parsed = proto::json::from_json<FirstLine>(line); parsed && !parsed->token.empty()) return *parsed;
  }
  return std::nullopt;
}

// Runs one asynchronous step of `stream` on `io`; the stream's expiry bounds it.
template <class Start>
bool step(asio::io_context& io, beast::tcp_stream& stream, Start start) {
  // Stands if run() ends without the handler being called, so that counts as a failure.
  beast::error_code result = asio::error::timed_out;
  // Has to be set before the operation starts. When the time is up Beast closes the socket, so one
  // timeout makes the later steps fail as well.
  stream.expires_after(STEP_WAIT);
  // The last run() ended for want of work and left the context stopped; without restart() the next
  // would return at once.
  io.restart();
  start([&](beast::error_code ec, auto&&...) { result = ec; });
  io.run();
  return !result;
}

}  // namespace

HeadlessPeer::HeadlessPeer(std::unique_ptr<ProgramProcess> process, std::filesystem::path output)
    : process_(std::move(process)), output_(std::move(output)), ws_(io_) {}

// Once kill() has reaped the host, both calls return at once. A host still running 10 s after
// SIGTERM gets SIGKILL when process_ is destroyed.
HeadlessPeer::~HeadlessPeer() {
  process_->signal(SIGTERM);
  process_->wait_exit(std::chrono::seconds(10));
}

// Leaves the stream alone, since another thread may be inside io_.run(); its read then fails as
// the connection breaks.
void HeadlessPeer::send_kill() const { process_->signal(SIGKILL); }

void HeadlessPeer::kill() {
  process_->signal(SIGKILL);
  process_->wait_exit(STEP_WAIT);
}

std::unique_ptr<HeadlessPeer> HeadlessPeer::start(const std::filesystem::path& program,
                                                  const std::filesystem::path& home, Options options, std::string* why) {
  const auto output = home / options.output_name;
  const auto fail = [&](std::string reason) -> std::unique_ptr<HeadlessPeer> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  if (program.empty()) return fail("no test host named (LUMBRIO_HEADLESS is not set)");
  std::filesystem::create_directories(home);
  // Laid over the inherited environment: all the folders lie under home, so hosts with different
  // homes share none of them, and KELVAROSSA_PROFILE is removed even if the test run has it set.
  const std::map<std::string, std::optional<std::string>> env = {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_STATE_HOME", (home / "state").string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"KELVAROSSA_DATA_DIR", (home / "profiles").string()},
      {"KELVAROSSA_PROFILE", std::nullopt},
      {"SPDLOG_LEVEL", "warn"},
  };
  auto process = std::make_unique<ProgramProcess>(program, options.args, env, output);
  if (!process->started()) return fail(program.string() + " could not be started");
  std::optional<FirstLine> line;
  if (!wait_for([&] { return (line = first_line(output)).has_value(); }, START_WAIT)) {
    const std::string said = read_text(output);
    return fail(program.string() + " printed no first line within " + std::to_string(START_WAIT.count()) +
                " s; its output ends:\n" + said.substr(said.size() > 2000 ? said.size() - 2000 : 0));
  }

  // From here the peer owns the process, so a failure below ends the host through ~HeadlessPeer.
  std::unique_ptr<HeadlessPeer> peer(new HeadlessPeer(std::move(process), output));
  // origin: "http://127.0.0.1:PORT"; the socket takes only that origin.
  const std::string host = line->origin.substr(line->origin.find("//") + 2);
  const auto colon = host.rfind(':');
  asio::ip::tcp::resolver resolver(peer->io_);
  const auto endpoints = resolver.resolve(host.substr(0, colon), host.substr(colon + 1));
  auto& tcp = beast::get_lowest_layer(peer->ws_);
  if (!step(peer->io_, tcp, [&](auto handler) { tcp.async_connect(endpoints, std::move(handler)); }))
    return fail("could not connect to the page socket at " + line->origin);
  tcp.expires_never();
  // Must be set before the handshake, whose request it adds the Origin header to.
  peer->ws_.set_option(websocket::stream_base::decorator(
      [origin = line->origin](websocket::request_type& req) { req.set(beast::http::field::origin, origin); }));
  if (!step(peer->io_, tcp, [&](auto handler) { peer->ws_.async_handshake(host, "/_bridge", std::move(handler)); }))
    return fail("the page socket at " + line->origin + " refused the handshake");
  peer->ws_.text(true);
  // Success says only that the token was sent, not that the host accepted it.
  if (!step(peer->io_, tcp, [&](auto handler) { peer->ws_.async_write(asio::buffer(line->token), std::move(handler)); }))
    return fail("the page socket at " + line->origin + " did not take the token");
  return peer;
}

// cmd and args_json go in as they are, so args_json must be valid JSON and cmd must need no
// escaping. As the first call, invoke("app_state", "{}") sends
// {"call":1,"cmd":"app_state","args":{}}. error is written only when the host answers with one,
// which lets a caller tell a refusal from a lost host.
std::optional<std::string> HeadlessPeer::invoke(std::string_view cmd, std::string_view args_json, std::string* error) {
  const auto call = next_call_++;
  const std::string frame = R"({"call":)" + std::to_string(call) + R"(,"cmd":")" + std::string(cmd) + R"(","args":)" +
                            std::string(args_json) + "}";
  if (!write(frame, true)) return std::nullopt;
  return answer(call, error);
}

std::optional<std::string> HeadlessPeer::invoke_raw(std::string_view cmd, std::string_view headers_json,
                                                    std::string_view body, std::string* error) {
  const auto call = next_call_++;
  const std::string frame = R"({"call":)" + std::to_string(call) + R"(,"cmd":")" + std::string(cmd) +
                            R"(","headers":)" + std::string(headers_json) + R"(,"raw":)" +
                            std::to_string(body.size()) + "}";
  // The binary frame has to come right after the frame that announces it; 12 bytes are announced
  // as "raw":12.
  if (!write(frame, true) || !write(body, false)) return std::nullopt;
  return answer(call, error);
}

bool HeadlessPeer::write(std::string_view frame, bool text) {
  auto& tcp = beast::get_lowest_layer(ws_);
  // Set for each frame, because the last one may have been of the other kind.
  ws_.text(text);
  return step(io_, tcp, [&](auto handler) { ws_.async_write(asio::buffer(frame), std::move(handler)); });
}

// Reads frames until one carries this call's number. The deadline is checked between frames only:
// a read begun just before the 60 s are up may add its own 15 s, and 15 s without a frame end the
// wait early.
std::optional<std::string> HeadlessPeer::answer(std::uint64_t call, std::string* error) {
  auto& tcp = beast::get_lowest_layer(ws_);
  const auto deadline = std::chrono::steady_clock::now() + ANSWER_WAIT;
  while (std::chrono::steady_clock::now() < deadline) {
    beast::flat_buffer buffer;
    if (!step(io_, tcp, [&](auto handler) { ws_.async_read(buffer, std::move(handler)); })) return std::nullopt;
    auto answer = proto::json::from_json<AnswerFrame>(beast::buffers_to_string(buffer.data()));
    // Drops events and answers to earlier calls. Calls count from 1, so a frame left at the
    // default call 0 never matches.
    if (!answer || answer->call != call) continue;
    if (!answer->err) return answer->ok.json;
    if (error) *error = *answer->err;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace lumbrio::desktop::testing
