// Devtools over Beast: the target list by HTTP, then one page's WebSocket.
#include "apps/desktop/main/qt/tests/devtools_page.h"

#include "tests/process/program_process.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <sodium.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <vector>

namespace lumbrio::desktop::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A text is enough here, because evaluate_in turns each result into a string inside the page.
struct RemoteValue {
  std::string value;
};
struct Evaluated {
  RemoteValue result;
};
// Mirrors the nesting of a Runtime.evaluate reply, {"id":7,"result":{"result":{"value":"2"}}},
// which is why the value is read as result.result.value.
struct Reply {
  std::int64_t id = 0;
  Evaluated result;
};
struct Captured {
  std::string data;
};
struct CaptureReply {
  std::int64_t id = 0;
  Captured result;
};
// Read from each incoming frame to find the reply to a command. Commands are numbered from 1, so
// an event, which has no id, cannot match with the 0 left here.
struct ReplyId {
  std::int64_t id = 0;
};
// The 0 stands for no world, and evaluate_in_child_frame gives up on it.
struct World {
  std::int64_t executionContextId = 0;
};
struct WorldReply {
  std::int64_t id = 0;
  World result;
};

// The sockets and the acceptor share this one context. It runs only inside finish_within, on the
// caller's thread, so steps must not be started from two threads at once.
asio::io_context& io() {
  static asio::io_context context;
  return context;
}

// Counts for each step, not for a whole exchange: first_page connects, writes and reads, so it can
// take up to 15 seconds.
constexpr auto STEP_WAIT = std::chrono::seconds(5);
// A page busy drawing on software GL under a loaded machine may answer late.
constexpr auto REPLY_WAIT = std::chrono::seconds(30);

// Runs one asynchronous step on the shared context for at most STEP_WAIT; a
// step that does not finish closes the socket. (Blocking calls would wait on
// a silent page for ever.)
template <class Start>
bool finish_within(tcp::socket& socket, Start start, std::chrono::steady_clock::duration wait = STEP_WAIT) {
  bool done = false;
  beast::error_code result;
  // A context that ran out of work stays stopped, and without a restart the next run would return
  // at once with the step not done.
  io().restart();
  start([&](beast::error_code ec, auto&&...) {
    done = true;
    result = ec;
  });
  // Returns early once the step is finished and no work is left, so a quick step does not use up
  // the whole wait.
  io().run_for(wait);
  if (!done) {
    beast::error_code ignored;
    // Closing the socket makes the pending operation complete with an error. The run below then
    // lets its handler finish while `done`, `result` and the caller's buffers, which it still
    // refers to, exist.
    socket.close(ignored);
    io().restart();
    io().run();
    return false;
  }
  // A set error code converts to true, hence the negation.
  return !result;
}

bool connect_loopback(tcp::socket& socket, unsigned short port) {
  return finish_within(socket, [&](auto handler) {
    socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), std::move(handler));
  });
}

}  // namespace
}  // namespace lumbrio::desktop::testing

namespace lumbrio::proto::json {

using namespace lumbrio::desktop::testing;

// The codec finds a type's JSON keys through these specialisations. They must stand in the codec's
// namespace and come before the first from_json that needs them, so they sit between the types and
// the functions. A key must match the protocol's spelling exactly.
template <>
struct Record<PageTarget> {
  static constexpr std::string_view name = "PageTarget";
  static constexpr auto fields = std::tuple{
      field("type", &PageTarget::type, defaulted),
      field("url", &PageTarget::url, defaulted),
      field("title", &PageTarget::title, defaulted),
      field("webSocketDebuggerUrl", &PageTarget::webSocketDebuggerUrl, defaulted),
  };
};
template <>
struct Record<RemoteValue> {
  static constexpr std::string_view name = "RemoteValue";
  static constexpr auto fields = std::tuple{field("value", &RemoteValue::value, defaulted)};
};
template <>
struct Record<Evaluated> {
  static constexpr std::string_view name = "Evaluated";
  static constexpr auto fields = std::tuple{field("result", &Evaluated::result, defaulted)};
};
template <>
struct Record<ReplyId> {
  static constexpr std::string_view name = "ReplyId";
  static constexpr auto fields = std::tuple{field("id", &ReplyId::id, defaulted)};
};
template <>
struct Record<World> {
  static constexpr std::string_view name = "World";
  static constexpr auto fields = std::tuple{field("executionContextId", &World::executionContextId, defaulted)};
};
template <>
struct Record<WorldReply> {
  static constexpr std::string_view name = "WorldReply";
  static constexpr auto fields =
      std::tuple{field("id", &WorldReply::id, defaulted), field("result", &WorldReply::result, defaulted)};
};
template <>
struct Record<Captured> {
  static constexpr std::string_view name = "Captured";
  static constexpr auto fields = std::tuple{field("data", &Captured::data, defaulted)};
};
template <>
struct Record<CaptureReply> {
  static constexpr std::string_view name = "CaptureReply";
  static constexpr auto fields =
      std::tuple{field("id", &CaptureReply::id, defaulted), field("result", &CaptureReply::result, defaulted)};
};
template <>
struct Record<Reply> {
  static constexpr std::string_view name = "Reply";
  static constexpr auto fields = std::tuple{field("id", &Reply::id, defaulted), field("result", &Reply::result, defaulted)};
};

}  // namespace lumbrio::proto::json

namespace lumbrio::desktop::testing {

unsigned short free_port() {
  // Port 0 lets the system pick a free one. The acceptor closes on return, which leaves the port
  // for the program under test to listen on.
  tcp::acceptor acceptor(io(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

std::optional<PageTarget> first_page(unsigned short port) {
  tcp::socket socket(io());
  if (!connect_loopback(socket, port)) return std::nullopt;
  // The 11 is Beast's way of writing HTTP/1.1, a version that requires the Host header set below.
  http::request<http::empty_body> req(http::verb::get, "/json/list", 11);
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  if (!finish_within(socket, [&](auto handler) { http::async_write(socket, req, std::move(handler)); })) {
    return std::nullopt;
  }
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  if (!finish_within(socket, [&](auto handler) { http::async_read(socket, buffer, res, std::move(handler)); })) {
    return std::nullopt;
  }
  auto targets = proto::json::from_json<std::vector<PageTarget>>(res.body());
  if (!targets) return std::nullopt;
  for (auto& t : *targets) {
    // The list can also hold targets of other types, such as workers, which are passed over.
    if (t.type == "page") return std::move(t);
  }
  return std::nullopt;
}

std::unique_ptr<DevtoolsPage> DevtoolsPage::open(unsigned short port, std::string_view url_prefix,
                                                 std::chrono::milliseconds wait) {
  std::optional<PageTarget> page;
  if (!wait_for(
          [&] {
            // Asked afresh on each try, since the port may not answer yet or the page may still be
            // at an earlier address. Only the first page target is compared with the prefix.
            page = first_page(port);
            return page && page->url.starts_with(url_prefix);
          },
          wait)) {
    return nullptr;
  }
  const std::string prefix = "ws://127.0.0.1:" + std::to_string(port);
  if (!page->webSocketDebuggerUrl.starts_with(prefix)) return nullptr;
  auto devtools = std::make_unique<DevtoolsPage>(port, page->webSocketDebuggerUrl.substr(prefix.size()));
  if (!devtools->connect()) return nullptr;
  return devtools;
}

bool DevtoolsPage::connect() {
  // A fresh stream for each connection, as a closed WebSocket stream cannot be opened again; the
  // old one is destroyed here.
  ws_ = std::make_unique<beast::websocket::stream<tcp::socket>>(io());
  auto& ws = *ws_;
  if (!connect_loopback(ws.next_layer(), port_)) return false;
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  if (!finish_within(ws.next_layer(), [&](auto handler) { ws.async_handshake(host, target_, std::move(handler)); })) {
    return false;
  }
  // Scripts registered over the old connection ended with it, so they are given again in their
  // first order. This calls request() while connect() is still running, which works because ws_ is
  // already open.
  for (const auto& source : std::vector(scripts_)) {
    if (!add_script(source)) return false;
  }
  return true;
}

std::optional<std::string> DevtoolsPage::request(std::string_view method,
                                                 const std::function<void(proto::json::Writer&)>& params) {
  // A step that missed its limit has closed the socket, so the command that failed returns none
  // and the next one connects again here.
  if ((!ws_ || !ws_->next_layer().is_open()) && !connect()) return std::nullopt;
  auto& ws = *ws_;
  // The count goes on across reconnections, so each command of this object has an id of its own.
  const int id = next_id_++;
  proto::json::Writer w;
  w.begin_object();
  w.key("id");
  w.i64(id);
  w.key("method");
  w.string(method);
  w.key("params");
  w.begin_object();
  params(w);
  w.end_object();
  w.end_object();
  ws.text(true);
  // Kept in a local because the asynchronous write reads from it until the step ends.
  const std::string request = w.str();
  if (!finish_within(ws.next_layer(), [&](auto handler) { ws.async_write(asio::buffer(request), std::move(handler)); })) {
    return std::nullopt;
  }
  // Events of the domains that are on come in between.
  for (int frames = 0; frames < 100; ++frames) {
    // A new buffer for each frame, since async_read appends to what the buffer already holds.
    beast::flat_buffer buffer;
    if (!finish_within(ws.next_layer(), [&](auto handler) { ws.async_read(buffer, std::move(handler)); }, REPLY_WAIT)) {
      return std::nullopt;
    }
    std::string frame = beast::buffers_to_string(buffer.data());
    auto reply = proto::json::from_json<ReplyId>(frame);
    // Matching is by id alone; the caller reads what the reply says. REPLY_WAIT applies to each
    // frame, and after 100 frames without a match the command counts as unanswered.
    if (reply && reply->id == id) return frame;
  }
  return std::nullopt;
}

std::optional<std::string> DevtoolsPage::evaluate(std::string_view expression) { return evaluate_in(expression, std::nullopt); }

std::optional<std::string> DevtoolsPage::evaluate_in(std::string_view expression, std::optional<std::int64_t> context) {
  const auto frame = request("Runtime.evaluate", [&](proto::json::Writer& w) {
    w.key("expression");
    // For "1 + 1" the page runs (async () => String(await (1 + 1)))() and the answer is "2". The
    // parentheses mean the text must be one expression, not statements. The wrapper returns a
    // promise, so awaitPromise is needed to get the text itself.
    w.string("(async () => String(await (" + std::string(expression) + ")))()");
    w.key("awaitPromise");
    w.boolean(true);
    w.key("returnByValue");
    w.boolean(true);
    // Without an id the expression runs in the page's own main world.
    if (context) {
      w.key("contextId");
      w.i64(*context);
    }
  });
  if (!frame) return std::nullopt;
  auto reply = proto::json::from_json<Reply>(*frame);
  if (!reply) return std::nullopt;
  return reply->result.result.value;
}

// The frame tree's first child frame id is read off the reply's text: its
// only "childFrames" key is the main frame's.
std::optional<std::string> DevtoolsPage::evaluate_in_child_frame(std::string_view expression) {
  const auto tree = request("Page.getFrameTree", [](proto::json::Writer&) {});
  // Matches the reply's exact text, so it depends on the frame's id being its first key and on
  // there being no spaces. The id runs from the marker's end to the next quote.
  const std::string marker = R"("childFrames":[{"frame":{"id":")";
  const auto at = tree ? tree->find(marker) : std::string::npos;
  // Reached both when the page did not answer and when it has no child frame.
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + marker.size();
  const std::string frame_id = tree->substr(from, tree->find('"', from) - from);
  const auto world = request("Page.createIsolatedWorld", [&](proto::json::Writer& w) {
    w.key("frameId");
    w.string(frame_id);
  });
  if (!world) return std::nullopt;
  const auto id = proto::json::from_json<WorldReply>(*world);
  if (!id || id->result.executionContextId == 0) return std::nullopt;
  return evaluate_in(expression, id->result.executionContextId);
}

bool DevtoolsPage::add_script(std::string_view source) {
  // The page's scripts run only once its domain is on.
  if (!request("Page.enable", [](proto::json::Writer&) {})) return false;
  return request("Page.addScriptToEvaluateOnNewDocument", [&](proto::json::Writer& w) {
           w.key("source");
           w.string(source);
         }).has_value();
}

bool DevtoolsPage::run_on_new_documents(std::string_view source) {
  if (!add_script(source)) return false;
  // Remembered only after the page took it, and here rather than in add_script, which connect()
  // also calls for scripts already in the list.
  scripts_.emplace_back(source);
  return true;
}

std::optional<std::string> DevtoolsPage::screenshot_png() {
  const auto frame = request("Page.captureScreenshot", [](proto::json::Writer& w) {
    w.key("format");
    w.string("png");
  });
  if (!frame) return std::nullopt;
  auto reply = proto::json::from_json<CaptureReply>(*frame);
  if (!reply) return std::nullopt;
  const std::string& text = reply->result.data;
  // Four base64 characters hold three bytes, and the extra three cover the rounding down: 8
  // characters give room for 9 bytes where at most 6 are needed.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // With no characters to ignore and no end pointer, sodium fails unless the whole text is valid
  // padded base64, so a damaged picture gives none instead of a part.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  // Cuts the spare room, so the caller gets exactly the PNG's bytes.
  bytes.resize(length);
  return bytes;
}

}  // namespace lumbrio::desktop::testing
