// The `e2ee` lock is held to make the keys and save the account, and again to
// mark them published and save that; never during the request or a wait.
// Each save also holds the devices' send lock: an open incoming batch holds
// it until its commit, and the account saved before then would drop the
// one-time keys the batch's unsaved sessions used, so that their envelopes,
// coming again after a crash, could not be decrypted.
#include "apps/desktop/client/devices/key_upload.h"

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/olm_saving.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/client/session/store_retry.h"
#include "apps/desktop/client/session/texts.h"
#include "e2ee/one_time_keys.h"

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

// Clears the flag on every way out.
struct UploadFlag {
  std::atomic<bool>& flag;
  ~UploadFlag() { flag.store(false); }
};

// The published mark in the store: without it the keys would go up again
// after a restart.
asio::awaitable<Result<>> save_account(Devices& devices) {
  Client& client = *devices.client;
  auto serial = co_await devices.send_lock.lock();
  auto e2ee = co_await client.e2ee.lock();
  if (!*e2ee) co_return fail(NO_KEYS_TEXT);
  co_return co_await save_olm_account(client, (*e2ee)->olm_account());
}

}  // namespace

asio::awaitable<void> upload_keys(Devices& devices, std::uint32_t remaining) {
  Client& client = *devices.client;
  const unsigned count = e2ee::otk_top_up_count(remaining);
  if (count == 0 || client.leaving.load()) co_return;
  if (devices.uploading_keys.exchange(true)) co_return;  // another top-up is under way
  UploadFlag clear{devices.uploading_keys};

  proto::request::UploadOneTimeKeys upload;
  {
    auto serial = co_await devices.send_lock.lock();
    auto e2ee = co_await client.e2ee.lock();
    if (!*e2ee) co_return;
    auto& account = (*e2ee)->olm_account();
    auto batch = e2ee::generate_one_time_keys(account, count, false, client.random);
    if (auto saved = co_await save_olm_account(client, account); !saved) {
      log().warn("hesap kaydedilemedi, anahtarlar yüklenmiyor: {}", saved.error().for_log());
      co_return;
    }
    upload.keys = std::move(batch.keys);
    upload.fallback_key = std::move(batch.fallback_key);
  }

  const std::size_t sent = upload.keys.size();
  if (auto answer = co_await request(client, std::move(upload)); !answer) {
    log().warn("anahtar yüklenemedi: {}", answer.error().for_log());
    co_return;
  }
  {
    auto e2ee = co_await client.e2ee.lock();
    (*e2ee)->olm_account().mark_keys_published();
  }
  const StoreWrite save = [&devices]() { return save_account(devices); };
  if (auto saved = co_await save(); !saved) {
    log().warn("hesap kaydedilemedi, yeniden denenecek: {}", saved.error().for_log());
    if (!co_await keep_writing(client, "hesap", save)) co_return;
  }
  log().debug("{} tek kullanımlık anahtar yüklendi", sent);
}

}  // namespace lumbrio::client
