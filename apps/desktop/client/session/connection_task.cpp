// The connection task: rounds, sessions and the receive loop's dispatch.
#include "apps/desktop/client/session/connection_task.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/on_connected.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/client/session/writer.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace lumbrio::client {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
namespace sm = proto::server_msg;

namespace {

// Keeps the server's reason in the error text: a reason of "x" gives "giriş reddedildi: x".
Error refused(const sm::AuthFailed& f) { return fail(fmt::format("giriş reddedildi: {}", f.reason)); }

// The handshake's next message, which must be a `Wanted`.
template <class Wanted>
asio::awaitable<Result<Wanted>> expect(Client& client, Connection& conn) {
  // Each call starts a fresh limit, so a slow challenge takes nothing from the time allowed for
  // the ready message.
  auto msg = co_await recv_server_msg(conn, client.timings.handshake_frame);
  if (!msg) co_return msg.error();
  if (auto* wanted = std::get_if<Wanted>(&*msg)) co_return std::move(*wanted);
  if (auto* failed = std::get_if<sm::AuthFailed>(&*msg)) co_return refused(*failed);
  // A well-formed message of another kind also ends the attempt; the handshake skips nothing.
  co_return fail(UNEXPECTED_TEXT);
}

asio::awaitable<Result<std::string>> sign_login(Client& client, std::string_view nonce, std::string_view device_id) {
  // The lock lasts only for the signing and is released on return, so Olm state is not held while
  // the handshake waits for the server.
  auto e2ee = co_await client.e2ee.lock();
  if (!*e2ee) co_return fail(NO_KEYS_TEXT);
  co_return (*e2ee)->olm_account().sign(login_signed_text(nonce, device_id));
}

// login, challenge, prove, ready: the server's count of this device's one-time keys.
asio::awaitable<Result<std::uint32_t>> sign_in(Client& client, Connection& conn, const std::string& device_id) {
  const proto::ClientMsg login = proto::client_msg::Login{device_id};
  if (auto sent = co_await send_client_msg(conn, login); !sent) co_return sent.error();
  auto challenge = co_await expect<sm::Challenge>(client, conn);
  if (!challenge) co_return challenge.error();
  // The signature covers the nonce just received, so it cannot be prepared before the challenge
  // and belongs to this attempt alone.
  auto signature = co_await sign_login(client, challenge->nonce, device_id);
  if (!signature) co_return signature.error();
  const proto::ClientMsg prove = proto::client_msg::Prove{std::move(*signature)};
  if (auto sent = co_await send_client_msg(conn, prove); !sent) co_return sent.error();
  auto ready = co_await expect<sm::Ready>(client, conn);
  if (!ready) co_return ready.error();
  co_return ready->one_time_keys_remaining;
}

// Keeps the Client alive until the top-up ends.
asio::awaitable<void> top_up_keys(std::shared_ptr<Client> client, std::uint32_t remaining) {
  co_await client->hooks->top_up_keys(*client, remaining);
}

// Runs inside the receive loop and must not wait: every branch hands its message on and returns,
// so the next frame can be read.
void dispatch(std::shared_ptr<Client>& client, proto::ServerMsg msg) {
  // Any other frame breaks a run of envelopes: an open batch ends, so that
  // other frames read without a pause never keep it (and the send lock it
  // holds) open.
  if (!std::holds_alternative<sm::Envelope>(msg)) client->envelope_queue->wake();
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, sm::Res>) {
          complete_request(*client, std::move(m));
        } else if constexpr (std::is_same_v<M, sm::Envelope>) {
          client->envelope_queue->try_push(std::move(m.envelope));
        } else if constexpr (std::is_same_v<M, sm::KeysLow>) {
          // Started as its own task because a top-up may need an answer from the server, which
          // only this receive loop can deliver.
          spawn(*client, top_up_keys(client, m.remaining));
        } else if constexpr (std::is_same_v<M, sm::Presence>) {
          client->hooks->on_presence(*client, m.info);
        }
        // The handshake's and the restore's messages mean nothing here.
      },
      msg);
}

asio::awaitable<void> receive(std::shared_ptr<Client> client, Connection& conn) {
  while (true) {
    auto frame = co_await conn.read();
    if (!frame) co_return;  // the session is lost; nothing to log
    auto msg = sm::deserialize(*frame);
    if (!msg) {
      log().warn("çözümlenemeyen sunucu mesajı: {}", msg.error().for_log());
      // A frame that cannot be parsed is logged and skipped; the session goes on.
      continue;
    }
    dispatch(client, std::move(*msg));
  }
}

// Sets up the online state, waits for the session to end, then undoes it in a fixed order. Owning
// signed_in by value keeps the connection alive for the reference taken from it.
asio::awaitable<void> run_session(std::shared_ptr<Client> client, SignedIn signed_in) {
  Connection& conn = signed_in.conn;
  auto queue = std::make_shared<FrameQueue>(FRAME_QUEUE_CAPACITY, FrameQueue::Resume::at_once);
  // Filled before ONLINE is announced, so anything that reacts to the event by sending already
  // finds a writer queue. Frames queued before the writer starts wait in it.
  client->writer_slot.with([&](std::shared_ptr<FrameQueue>& slot) { slot = queue; });
  client->live_socket.with([&](std::shared_ptr<net::WebSocket>& slot) { slot = conn.shared_socket(); });
  // The callback holds the queue and not the Client; the Client holds this socket in live_socket,
  // so capturing it would make a cycle.
  conn.socket().on_read_wait([envelopes = client->envelope_queue] { envelopes->wake(); });
  set_conn_status(*client, conn_status::ONLINE);
  // The writer gets shared ownership of socket and queue because it runs as a separate task and
  // may outlast this coroutine.
  spawn(*client, run_writer(conn.shared_socket(), queue, client->clock, client->timings.ping_interval));
  spawn(*client, on_connected(client, signed_in.one_time_keys_remaining));

  // The first side to finish cancels the other. A closed socket ends receive; silence for the idle
  // limit ends the watcher, which has then aborted the socket itself.
  co_await (receive(client, conn) || conn.watch_idle(client->timings.idle));

  // Slot first: from now on requests fail with "çevrimdışı" instead of waiting.
  client->writer_slot.with([](std::shared_ptr<FrameQueue>& slot) { slot.reset(); });
  client->live_socket.with([](std::shared_ptr<net::WebSocket>& slot) { slot.reset(); });
  // Closing the queue is what tells the writer that no more frames will come.
  queue->close();
  conn.socket().abort();
  // Comes after the slot is emptied: failing the requests first would leave a gap in which a new
  // one could still be queued and then wait for its deadline.
  fail_pending_requests(*client, CONNECTION_LOST_TEXT);
  client->envelope_queue->wake();  // no envelope follows now: an open batch ends
}

}  // namespace

std::string login_signed_text(std::string_view nonce, std::string_view device_id) {
  // Fields are joined by newlines in this order, so nonce "n1" and device "d1" give the label, n1
  // and d1 on three lines. A change in order or separator changes the signed bytes and so the
  // signature.
  return fmt::format("{}\n{}\n{}", AUTH_LABEL, nonce, device_id);
}

asio::awaitable<Result<SignedIn>> connect_and_sign_in(Client& client) {
  // Works on a copy, so a change of identity during the attempt takes effect only in the next
  // round.
  auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  auto conn = co_await Connection::open(me->server_url, client.clock, client.timings.connect_attempt);
  if (!conn) co_return conn.error();
  // Published before signing in, so a stop during the handshake can abort the socket. On failure
  // the slot is emptied again; on success it stays filled for run_session.
  client.live_socket.with([&](std::shared_ptr<net::WebSocket>& slot) { slot = conn->shared_socket(); });
  auto remaining = co_await sign_in(client, *conn, me->device_id);
  if (!remaining) {
    client.live_socket.with([](std::shared_ptr<net::WebSocket>& slot) { slot.reset(); });
    co_return remaining.error();
  }
  co_return SignedIn{std::move(*conn), *remaining};
}

asio::awaitable<void> run_connection(std::shared_ptr<Client> client, std::optional<SignedIn> first) {
  auto backoff = client->timings.backoff_first;
  while (true) {
    // The empty error is only a starting value; both branches below replace it.
    Result<SignedIn> round = fail("");
    // A connection signed in by the caller is used for the first round only, without announcing
    // CONNECTING; every later round connects anew.
    if (first) {
      round = std::move(*first);
      first.reset();
    } else {
      set_conn_status(*client, conn_status::CONNECTING);
      round = co_await connect_and_sign_in(*client);
    }
    // Checked before the result is used, so a stop neither logs a failure nor starts a session.
    if (client->stopping()) co_return;  // a failure of the stop's own making
    if (round) {
      // Signing in is enough to reset the delay, however short the session turns out to be.
      backoff = client->timings.backoff_first;
      co_await run_session(client, std::move(*round));
    } else {
      log().warn("bağlantı hatası: {}", round.error().for_log());
    }
    set_conn_status(*client, conn_status::CONNECTING);
    co_await client->clock->sleep(backoff);
    // With the default timings, repeated failures wait 1000, 2000, 4000, 8000, 16000 and then
    // 30000 ms, as 32000 is capped. After a session ends the wait is 1000 again, and a failure
    // right after it waits 2000.
    backoff = std::min(backoff * 2, client->timings.backoff_max);
  }
}

}  // namespace lumbrio::client
