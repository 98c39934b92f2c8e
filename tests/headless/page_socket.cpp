/*
 * Carries one page's WebSocket from handshake to close and turns its frames into host calls. run()
 * accepts the upgrade, checks the token, attaches the page and hands over to serve(), which reads
 * commands until the socket fails. Answers and events meet in send(), which posts them to the
 * socket's executor, where one write_out() at a time drains outbox_. The object must be owned by a
 * shared_ptr, since callbacks and writes take weak or shared handles to it, and the token string
 * must outlive it.
 */
#include "tests/headless/page_socket.h"

#include "apps/desktop/main/bridge/page_buffers.h"
#include "proto/json_writer.h"
#include "tests/headless/command_frames.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <sodium.h>

#include <span>
#include <utility>
#include <vector>

namespace lumbrio::headless {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::use_awaitable;

namespace {

// The view borrows the buffer's bytes, so it is good only until the next read or wipe.
std::string_view view_of(const beast::flat_buffer& buffer) {
  return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

// Frames may hold decrypted content or the token: zeroed before reuse.
void wipe_buffer(beast::flat_buffer& buffer) {
  sodium_memzero(buffer.data().data(), buffer.size());
  buffer.consume(buffer.size());
}

}  // namespace

PageSocket::PageSocket(beast::tcp_stream stream, bridge::Host& host, const std::string& token, std::string label)
    : ws_(std::move(stream)), host_(host), token_(token), label_(std::move(label)) {}

asio::awaitable<void> PageSocket::run(Upgrade upgrade) {
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  // A raw body is one frame: no frame may exceed the largest one a command takes.
  ws_.read_message_max(bridge::RAW_BODY_MAX_BYTES);
  try {
    co_await ws_.async_accept(upgrade, use_awaitable);
    // Checked before attach(), so a page with the wrong token is never attached to the host.
    if (!co_await token_accepted()) {
      co_await ws_.async_close(websocket::close_code::policy_error, use_awaitable);
      co_return;
    }
  } catch (const boost::system::system_error&) {
    co_return;
  }
  // The host gets a weak handle: its callback does not keep the socket alive, and an event that
  // comes after the socket is gone is dropped.
  page_ = host_.attach(label_, [weak = weak_from_this()](std::string_view name, std::optional<std::string_view> payload) {
    if (auto self = weak.lock()) self->event(name, payload);
  });
  // serve() leaves by the exception of a failed read; catching it here lets detach() run.
  try {
    co_await serve();
  } catch (const boost::system::system_error&) {
    // The page went.
  }
  host_.detach(page_);
}

asio::awaitable<bool> PageSocket::token_accepted() {
  beast::flat_buffer buffer;
  co_await ws_.async_read(buffer, use_awaitable);
  const std::string_view sent = view_of(buffer);
  // sodium_memcmp reads token_.size() bytes from both sides, so the lengths must match first.
  const bool ok = ws_.got_text() && sent.size() == token_.size() &&
                  sodium_memcmp(sent.data(), token_.data(), token_.size()) == 0;
  wipe_buffer(buffer);
  co_return ok;
}

asio::awaitable<void> PageSocket::serve() {
  beast::flat_buffer buffer;
  for (;;) {
    co_await ws_.async_read(buffer, use_awaitable);
    auto frame = ws_.got_text() ? read_command_frame(view_of(buffer)) : Result<CommandFrame>(Error("binary frame"));
    wipe_buffer(buffer);
    if (!frame) break;
    if (frame->emit) {
      auto sent = host_.emit_to(page_, frame->emit->to, frame->emit->name, frame->emit->payload);
      lumbrio::wipe(frame->emit->payload);
      if (sent) {
        answer(frame->call, bridge::Reply{bridge::Reply::Kind::ok, "null"});
      } else {
        const Error refused = sent.error();
        proto::json::Writer text;
        text.string(refused.text());
        answer(frame->call, bridge::Reply{bridge::Reply::Kind::err, std::move(text).take()});
      }
      continue;
    }
    std::optional<SecretBytes> body;
    // The command announced a size: after "raw":3 the next frame must be binary and exactly 3
    // bytes long, else the loop ends.
    if (frame->raw) {
      co_await ws_.async_read(buffer, use_awaitable);
      if (ws_.got_text() || buffer.size() != *frame->raw) break;
      body = SecretBytes::copy_of(std::span(static_cast<const std::uint8_t*>(buffer.data().data()), buffer.size()));
      wipe_buffer(buffer);
    }
    bridge::Payload payload = body ? bridge::Payload(std::move(*body)) : bridge::Payload(bridge::JsonPayload{std::move(frame->args)});
    // The loop reads on without waiting for the reply, so the call number pairs the two; the
    // shared handle keeps the socket alive for as long as the handler exists.
    host_.invoke(page_, std::move(frame->cmd), std::move(payload), std::move(frame->headers),
                 [self = shared_from_this(), call = frame->call](bridge::Reply reply) { self->answer(call, std::move(reply)); });
  }
  // Not one of the frames: the page is broken, the socket closes after what
  // is already queued; what it still sends is dropped until its close.
  wipe_buffer(buffer);
  std::vector<Frame> close;
  close.push_back(Frame::closing());
  send(std::move(close));
  // Reading goes on so that the close handshake can complete; the loop ends when async_read
  // throws.
  for (;;) {
    co_await ws_.async_read(buffer, use_awaitable);
    wipe_buffer(buffer);
  }
}

// A raw answer is two frames, the size as text and then the bytes: 5 bytes give the body "5" and a
// binary frame of 5. One send() for both keeps other frames from getting between them.
void PageSocket::answer(std::uint64_t call, bridge::Reply reply) {
  std::vector<Frame> frames;
  if (reply.kind != bridge::Reply::Kind::raw) {
    frames.push_back(Frame::of_text(answer_frame(call, bridge::kind_name(reply.kind), reply.body)));
  } else if (auto bytes = page_->take_raw_answer(reply.body)) {
    // The bytes go straight out as their own frame instead of waiting to be fetched.
    frames.push_back(Frame::of_text(answer_frame(call, "raw", std::to_string(bytes->size()))));
    frames.push_back(Frame::of_bytes(std::move(*bytes)));
  } else {
    return;  // the page went
  }
  send(std::move(frames));
}

void PageSocket::event(std::string_view name, std::optional<std::string_view> payload) {
  std::vector<Frame> frames;
  frames.push_back(Frame::of_text(event_frame(name, payload)));
  send(std::move(frames));
}

void PageSocket::send(std::vector<Frame> frames) {
  asio::post(ws_.get_executor(), [self = shared_from_this(), frames = std::move(frames)]() mutable {
    for (auto& f : frames) self->outbox_.push_back(std::move(f));
    // A running write_out() picks up the new frames itself; a second one would overlap its writes,
    // which the websocket stream does not allow.
    if (self->writing_) return;
    self->writing_ = true;
    asio::co_spawn(self->ws_.get_executor(), self->write_out(), asio::detached);
  });
}

asio::awaitable<void> PageSocket::write_out() {
  const auto self = shared_from_this();
  try {
    while (!outbox_.empty()) {
      Frame frame = std::move(outbox_.front());
      outbox_.pop_front();
      if (frame.close) {
        co_await ws_.async_close(websocket::close_code::protocol_error, use_awaitable);
        break;
      }
      ws_.binary(frame.binary);
      if (frame.binary) {
        co_await ws_.async_write(asio::buffer(frame.bytes.data(), frame.bytes.size()), use_awaitable);
      } else {
        co_await ws_.async_write(asio::buffer(frame.text), use_awaitable);
        lumbrio::wipe(frame.text);
      }
    }
  } catch (const boost::system::system_error&) {
    outbox_.clear();  // the page went; its reader ends the socket
  }
  // Nothing suspends between finding outbox_ empty and this line, so no send() handler can run in
  // between and leave its frames unwritten.
  writing_ = false;
}

}  // namespace lumbrio::headless
