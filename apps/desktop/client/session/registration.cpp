// The exchange runs on the account's strand: the connection it opens is handed
// to the connection task, which lives there. No lock is held while keys are
// made or the server is asked; `e2ee` only to put the new state in place and
// to save it.
#include "apps/desktop/client/session/registration.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/connection.h"
#include "apps/desktop/client/session/connection_task.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/me_json.h"
#include "apps/desktop/client/session/olm_saving.h"
#include "apps/desktop/client/session/store_retry.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/net/websocket.h"
#include "apps/desktop/store/kv.h"
#include "base/text.h"
#include "e2ee/one_time_keys.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

namespace lumbrio::client {

namespace asio = boost::asio;
namespace sm = proto::server_msg;

namespace {

asio::awaitable<Result<sm::Registered>> await_registered(Client& client, Connection& conn) {
  auto msg = co_await recv_server_msg(conn, client.timings.handshake_frame);
  if (!msg) co_return msg.error();
  if (auto* registered = std::get_if<sm::Registered>(&*msg)) co_return std::move(*registered);
  if (auto* refused = std::get_if<sm::AuthFailed>(&*msg)) {
    co_return fail(fmt::format("kayıt reddedildi: {}", refused->reason));
  }
  co_return fail(UNEXPECTED_TEXT);
}

// "me" last: a profile opens as registered only once it holds both the
// account and the identity.
asio::awaitable<Result<>> store_account(Client& client, const Me& me, const std::string& name) {
  {
    auto e2ee = co_await client.e2ee.lock();
    if (auto saved = co_await save_olm_account(client, (*e2ee)->olm_account()); !saved) co_return saved;
  }
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<> {
    if (auto named = store::kv_set_string(*client.store, store::kv_keys::NAME, name); !named) return named;
    return store::kv_put(*client.store, store::kv_keys::ME, me);
  });
}

// After a failed first try: the registration is written until the store takes it.
asio::awaitable<void> keep_storing_account(std::shared_ptr<Client> client, Me me, std::string name) {
  const StoreWrite write = [&]() { return store_account(*client, me, name); };
  if (co_await keep_writing(*client, "hesap kaydı", write)) {
    log().info("{}: hesap kaydı yerel kayda yazıldı", me.user_id);
  }
}

// The handed-over first session, or none when the server's "ready" did not
// follow: the connection task then signs in anew.
asio::awaitable<std::optional<SignedIn>> first_session(Client& client, Connection conn) {
  auto msg = co_await recv_server_msg(conn, client.timings.handshake_frame);
  if (msg) {
    if (auto* ready = std::get_if<sm::Ready>(&*msg)) {
      SignedIn first{std::move(conn), ready->one_time_keys_remaining};
      co_return first;
    }
  }
  log().warn("kayıttan sonra ilk oturum açılamadı, yeniden bağlanılıyor: {}",
             msg ? std::string(UNEXPECTED_TEXT) : msg.error().for_log());
  co_return std::nullopt;
}

asio::awaitable<Result<>> register_serially(std::shared_ptr<Client> client, std::string name, std::string address) {
  auto serial = co_await client->register_lock.lock();
  if (client->discarded) co_return fail(DISCARDED_TEXT);
  if (current_me(*client)) co_return fail(ALREADY_REGISTERED_TEXT);

  auto account = e2ee::Account::create(client->random);
  auto batch = e2ee::generate_one_time_keys(account, REGISTER_ONE_TIME_KEYS, true, client->random);
  auto conn = co_await Connection::open(address, client->clock, client->timings.connect_attempt);
  if (!conn) co_return fail(net::connect_error_text(conn.error()));

  const std::string signature = account.sign(registration_signed_text(account.identity_key(), account.signing_key()));
  const proto::ClientMsg hello = proto::client_msg::Register{account.identity_key(), account.signing_key(),
                                                             std::move(batch.keys), std::move(batch.fallback_key),
                                                             signature};
  if (auto sent = co_await send_client_msg(*conn, hello); !sent) co_return sent.error();
  auto registered = co_await await_registered(*client, *conn);
  if (!registered) co_return registered.error();

  // From "registered" on, this profile is registered: the account serves
  // from memory at once (a later registration is refused), and a store that
  // fails to take it is asked again instead of registering anew.
  account.mark_keys_published();
  const Me me{std::move(registered->user_id), std::move(registered->device_id), std::move(address)};
  client->me.with([&](std::optional<Me>& slot) { slot = me; });
  {
    auto e2ee = co_await client->e2ee.lock();
    e2ee->emplace(std::move(account), e2ee::E2eeState::SessionMap{}, client->random);
  }
  log().info("{}: hesap kaydedildi", me.user_id);
  if (auto stored = co_await store_account(*client, me, name); !stored) {
    log().warn("hesap kaydı yerel kayda yazılamadı, yeniden denenecek: {}", stored.error().for_log());
    spawn(*client, keep_storing_account(client, me, name));
  }

  auto first = co_await first_session(*client, std::move(*conn));
  spawn(*client, run_connection(client, std::move(first)));
  co_return Result<>{};
}

}  // namespace

std::string registration_signed_text(std::string_view identity_key, std::string_view signing_key) {
  return fmt::format("{}\n{}\n{}", REGISTER_LABEL, identity_key, signing_key);
}

asio::awaitable<Result<>> register_account(Client& client, std::string name, std::string server_url) {
  std::string trimmed_name(trim(name));
  if (trimmed_name.empty()) co_return fail(NAME_MISSING_TEXT);
  std::string address(trim(server_url));
  co_return co_await asio::co_spawn(
      client.strand, register_serially(client.shared_from_this(), std::move(trimmed_name), std::move(address)),
      asio::use_awaitable);
}

}  // namespace lumbrio::client
