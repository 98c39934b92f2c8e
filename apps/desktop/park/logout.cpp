// Runs on the account's strand. Locks (ranked in base/lock_ranks.h): the send lock, the Olm-state lock, the store's
// connection lock around "VACUUM INTO" only. Argon2id runs before any lock;
// the Olm state is let go before sealing, the send lock after the park
// request. Packing is one trip to the blocking pool, sealing another.
#include "apps/desktop/park/logout.h"

#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/park/bundle.h"
#include "apps/desktop/park/park_log.h"
#include "apps/desktop/park/sealed_box.h"
#include "apps/desktop/park/texts.h"
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/sqlite.h"
#include "base/saturating.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <unicode/utf8.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace lumbrio::park {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

bool is_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string base64_text(std::span<const std::uint8_t> bytes) {
  return std::string(store::encode_base64(bytes).view());
}

// The files packed so far and the one running total of their sizes.
struct PackedFiles {
  std::vector<BundleFile> files;
  std::uint64_t total = 0;

  // False once the total passes `limit`: that file stays out and so do the
  // later ones. An unreadable file is passed over.
  bool add(const fs::path& file, std::string name, std::uint64_t limit) {
    auto bytes = store::read_secret_file(file);
    if (!bytes) return true;
    total = saturating_add(total, std::uint64_t{bytes->size()});
    if (total > limit) return false;
    files.push_back({std::move(name), base64_text(bytes->span())});
    return true;
  }
};

// Stored photos and sticker files, in listing order.
void add_side_files(const fs::path& profile_dir, PackedFiles& packed) {
  std::error_code ec;
  fs::directory_iterator it(client::media::files_folder(profile_dir), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("avatar-") && !name.starts_with("stk-")) continue;
    if (!packed.add(it->path(), name, BOX_SIDE_FILES_MAX)) return;
  }
}

// Attachments of the user's own conversation that this computer holds, newest first.
void add_saved_attachments(client::Client& client, const std::string& own_id, PackedFiles& packed) {
  auto messages = store::load_messages_before(*client.store, own_id, std::nullopt, BOX_SAVED_MESSAGES_SCANNED);
  if (!messages) return;
  for (const auto& message : *messages) {
    if (!message.file || !message.file->local) continue;
    auto file = client::media::attachment_file_path(client.profile_dir, message.id);
    if (!file) continue;
    if (!packed.add(*file, message.id + ".bin", BOX_SAVED_FILES_MAX)) {
      log().warn(SAVED_FILES_OVER_LOG);
      return;
    }
  }
}

// A copy of the database made by SQLite itself, so it is whole whatever the
// connection is doing; the file goes as soon as it has been read.
Result<SecretBytes> copy_database(client::Client& client) {
  const fs::path copy = client.profile_dir / DB_COPY_FILE;
  std::error_code ignored;
  fs::remove(copy, ignored);
  const std::string path = copy.string();
  if (!is_utf8(path)) return fail(INVALID_PATH_TEXT);
  {
    const auto locked = client.store->lock();
    if (auto made = store::sqlite::run(locked.conn(), "VACUUM INTO ?1", std::string_view(path)); !made) {
      return made.error();
    }
  }
  auto bytes = store::read_secret_file(copy);
  fs::remove(copy, ignored);
  return bytes;
}

// Blocking, under the send and Olm-state locks.
Result<Bundle> pack_account(client::Client& client, const client::Me& me, store::CredentialStore& credentials) {
  auto db = copy_database(client);
  if (!db) return db.error();
  PackedFiles packed;
  add_side_files(client.profile_dir, packed);
  add_saved_attachments(client, me.user_id, packed);
  auto key = store::load_or_create_db_key(credentials, client.profile, client.random);
  if (!key) return key.error();
  return Bundle{1, me.user_id, me.device_id, base64_text(key->bytes()), base64_text(db->span()),
                std::move(packed.files)};
}

// Blocking: the JSON text lives only until it is sealed.
std::vector<std::uint8_t> seal_bundle(Bundle& bundle, const SecretBytes& box_key, Random& random) {
  const SecretBytes json = write_bundle(bundle);
  bundle.wipe();
  return seal_box(box_key, json.span(), random);
}

// Steps taken while the account is frozen; it stays frozen only on success.
asio::awaitable<Result<void>> park_frozen(client::Account& account, const client::Me& me, const SecretBytes& box_key,
                                          std::span<const std::uint8_t> salt, const ParkEnv& env) {
  client::Client& client = *account.client;
  auto serial = co_await account.devices->send_lock.lock();
  auto olm = co_await client.e2ee.lock();
  auto bundle = co_await net::run_blocking(client.blocking,
                                           [&] { return pack_account(client, me, *env.credentials); });
  olm.release();
  if (!bundle) co_return bundle.error();
  const auto box =
      co_await net::run_blocking(client.blocking, [&] { return seal_bundle(*bundle, box_key, client.random); });
  if (auto fits = check_box_size(box.size()); !fits) co_return fits.error();
  auto blob = co_await client::media::upload_blob(client, box, std::nullopt);
  if (!blob) co_return blob.error();
  proto::Request park = proto::request::Park{std::move(*blob), base64_text(salt), box_verifier(box_key)};
  if (auto parked = co_await client::request(client, std::move(park)); !parked) co_return parked.error();
  co_return Result<void>{};
}

asio::awaitable<Result<void>> logout_on_strand(client::Account& account, SecretBytes typed, const ParkEnv& env) {
  client::Client& client = *account.client;
  const auto me = client::current_me(client);
  if (!me) co_return fail(client::NOT_REGISTERED_TEXT);
  if (!client::is_online(client)) co_return fail(MUST_BE_ONLINE_TEXT);
  if (!env.credentials) co_return fail(NO_CREDENTIALS_TEXT);

  std::vector<std::uint8_t> salt(BOX_SALT_BYTES);
  client.random.fill(salt);
  auto box_key =
      co_await net::run_blocking(client.blocking, [&] { return derive_box_key(typed.view(), salt, env.cost); });
  if (!box_key) co_return box_key.error();

  auto frozen = co_await client.leave_lock.lock();
  client.leaving = true;
  if (auto parked = co_await park_frozen(account, *me, *box_key, salt, env); !parked) {
    client.leaving = false;
    frozen.release();
    client::messaging::start_flush(client);
    co_return parked.error();
  }
  const std::string_view marker = "1";
  co_return store::write_private_file(client.profile_dir / store::LOGOUT_MARKER, store::as_bytes(marker));
}

}  // namespace

asio::awaitable<Result<void>> logout_with_box(client::Account& account, SecretBytes typed, const ParkEnv& env) {
  co_return co_await asio::co_spawn(account.client->strand, logout_on_strand(account, std::move(typed), env),
                                    asio::use_awaitable);
}

void leave_account_list(accounts::Accounts& accounts, std::string_view profile) {
  if (accounts.clients().size() > 1) {
    accounts.remove(profile);
    const std::string next = accounts.clients().front()->client->profile;
    if (auto switched = accounts.switch_to(next); !switched) accounts.save();
  } else {
    accounts.save();
  }
  log().info(LOGGED_OUT_LOG);
}

}  // namespace lumbrio::park
