// The exchange runs on the account's strand (the connection lives there) and
// takes no lock of the client beyond reading its identity.
#include "apps/desktop/park/login.h"

#include "apps/desktop/client/session/connection.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/net/websocket.h"
#include "apps/desktop/park/bundle.h"
#include "apps/desktop/park/park_log.h"
#include "apps/desktop/park/sealed_box.h"
#include "apps/desktop/park/texts.h"
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/private_files.h"
#include "base/text.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <vector>

namespace lumbrio::park {
namespace {

namespace asio = boost::asio;
namespace sm = proto::server_msg;
namespace cm = proto::client_msg;

inline constexpr std::string_view KEY_NOT_SAVED_TEXT = "anahtar kaydedilemedi";

// The next message when it is a `Msg`; a refusal gives its reason.
template <class Msg>
asio::awaitable<Result<Msg>> expect(client::Client& client, client::Connection& conn) {
  auto msg = co_await client::recv_server_msg(conn, client.timings.handshake_frame);
  if (!msg) co_return msg.error();
  // The pointer refers into the local `msg`, so the message is moved out before the frame goes.
  if (auto* wanted = std::get_if<Msg>(&*msg)) co_return std::move(*wanted);
  if (auto* refused = std::get_if<sm::AuthFailed>(&*msg)) co_return fail(refused->reason);
  // A message of another kind ends the exchange; it is not skipped in the hope that the wanted one
  // follows.
  co_return fail(client::UNEXPECTED_TEXT);
}

// What the exchange yields. `user_id` comes from the salt message and is kept so that the opened
// bundle can be checked against it.
struct Fetched {
  std::string user_id;  // the one the server named
  SecretBytes box_key;
  std::vector<std::uint8_t> box;
};

// Asks for the salt, derives the key from it, proves the password with the key's second half, then
// pulls the box piece by piece. `password` is a reference into the awaiting coroutine's frame,
// which stays alive until this one ends.
asio::awaitable<Result<Fetched>> fetch_box(client::Client& client, std::string query, std::string address,
                                           const SecretBytes& password, BoxKeyCost cost) {
  auto conn = co_await client::Connection::open(address, client.clock, client.timings.connect_attempt);
  if (!conn) co_return fail(net::connect_error_text(conn.error()));

  const proto::ClientMsg begin = cm::RestoreBegin{std::move(query)};
  if (auto sent = co_await client::send_client_msg(*conn, begin); !sent) co_return sent.error();
  auto salted = co_await expect<sm::RestoreSalt>(client, *conn);
  if (!salted) co_return salted.error();
  auto salt = store::decode_base64(salted->salt);
  if (!salt) co_return salt.error();

  // Argon2 would hold up the strand, so it runs on the blocking pool. The lambda may capture by
  // reference because this frame stays suspended until the result is back.
  auto box_key =
      co_await net::run_blocking(client.blocking, [&] { return derive_box_key(password.view(), salt->span(), cost); });
  if (!box_key) co_return box_key.error();
  proto::ClientMsg prove = cm::RestoreProve{box_proof(*box_key)};
  auto proved = co_await client::send_client_msg(*conn, prove);
  // Wiped before the result is looked at, so a failed send leaves no proof behind in the message
  // either.
  wipe(std::get<cm::RestoreProve>(prove).auth);
  if (!proved) co_return proved.error();
  auto ready = co_await expect<sm::RestoreReady>(client, *conn);
  if (!ready) co_return ready.error();
  // The size is the server's word, so it is checked before memory is reserved for it.
  if (auto fits = check_box_size(ready->size); !fits) co_return fits.error();

  std::vector<std::uint8_t> box;
  box.reserve(ready->size);
  // The bytes held so far are the next offset: for a size of 100 and pieces of 60 and 40, the
  // requests are for 0 and 60, and the loop ends at 100.
  while (box.size() < ready->size) {
    const proto::ClientMsg get = cm::RestoreGet{box.size()};
    if (auto sent = co_await client::send_client_msg(*conn, get); !sent) co_return sent.error();
    auto chunk = co_await expect<sm::RestoreChunk>(client, *conn);
    if (!chunk) co_return chunk.error();
    auto piece = store::decode_base64(chunk->data);
    if (!piece) co_return piece.error();
    // An empty piece would leave the offset where it is, and the same request would repeat without
    // end.
    if (piece->empty()) co_return fail(BOX_INCOMPLETE_TEXT);
    box.insert(box.end(), piece->span().begin(), piece->span().end());
  }
  co_await conn->socket().close();
  co_return Fetched{std::move(salted->user_id), std::move(*box_key), std::move(box)};
}

// Blocking. The key goes to the credential entry first, and back to what it
// was when the file cannot be written, so the profile keeps opening.
Result<void> leave_for_install(client::Client& client, Bundle& bundle, store::CredentialStore& credentials) {
  auto entry = store::db_key_entry(credentials, client.profile);
  if (!entry) return entry.error();
  // Read before the overwrite below, since undoing that write needs the old value.
  auto previous = (*entry)->read_secret();
  if (!(*entry)->write_secret(bundle.db_key)) return fail(KEY_NOT_SAVED_TEXT);
  // The key now lives in the credential entry. Clearing the field makes write_bundle leave it out,
  // so the file on disk does not carry it too.
  wipe(bundle.db_key);
  bundle.db_key.clear();
  const SecretBytes text = write_bundle(bundle);
  auto written = store::write_private_file(client.profile_dir / store::BOX_FILE, text.span());
  if (written) return {};
  // With an earlier key the entry gets it back; without one the new entry is deleted. A failure
  // here is only logged, and the caller still receives the file's error.
  const bool restored = previous ? (*entry)->write_secret(previous->view()).has_value()
                                 : (*entry)->delete_secret().has_value();
  if (!restored) log().warn("giriş: profilin anahtarı geri yazılamadı");
  return written.error();
}

// The parameters are values because the coroutine runs on another executor than its caller: the
// shared_ptr keeps the client alive, and `password` stays in this frame for fetch_box to refer to.
asio::awaitable<Result<void>> login_on_strand(std::shared_ptr<client::Client> client, std::string query,
                                              std::string address, SecretBytes password, ParkEnv env) {
  auto fetched = co_await fetch_box(*client, std::move(query), std::move(address), password, env.cost);
  if (!fetched) co_return fetched.error();
  // Up to here neither the credential entry nor the box file has been touched, so a box that does
  // not open leaves the profile as it was.
  auto opened = open_box(fetched->box_key, fetched->box);
  if (!opened) co_return opened.error();
  auto bundle = read_bundle(opened->view());
  if (!bundle) co_return bundle.error();
  // The id sealed inside the box must equal the one the server named; otherwise another account's
  // key would replace the profile's.
  if (bundle->user_id != fetched->user_id) {
    bundle->wipe();
    co_return fail(BOX_OF_OTHER_ACCOUNT_TEXT);
  }
  // `env.credentials` can be dereferenced because login_with_box refuses a null one before
  // spawning this coroutine.
  auto left = co_await net::run_blocking(client->blocking,
                                         [&] { return leave_for_install(*client, *bundle, *env.credentials); });
  // Runs before the result is checked, so the contents are overwritten on success and failure
  // alike.
  bundle->wipe();
  if (!left) co_return left.error();
  log().info(LOGGED_IN_LOG);
  co_return Result<void>{};
}

}  // namespace

// Makes the local checks first, so an empty query, a present account or absent credentials fail
// before any connection is opened.
asio::awaitable<Result<void>> login_with_box(client::Client& client, std::string query, SecretBytes typed,
                                             std::string server_url, const ParkEnv& env) {
  std::string trimmed(trim(query));
  if (trimmed.empty()) co_return fail(QUERY_MISSING_TEXT);
  std::string address(trim(server_url));
  if (client::current_me(client)) co_return fail(ACCOUNT_PRESENT_TEXT);
  if (!env.credentials) co_return fail(NO_CREDENTIALS_TEXT);
  // The exchange moves to the client's strand, and the caller resumes on its own executor with the
  // result. shared_from_this requires the client to be owned by a shared_ptr already.
  co_return co_await asio::co_spawn(
      client.strand,
      login_on_strand(client.shared_from_this(), std::move(trimmed), std::move(address), std::move(typed), env),
      asio::use_awaitable);
}

}  // namespace lumbrio::park
