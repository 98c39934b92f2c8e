// Steps: the capture check; the message and its checks; the sealed bytes
// (the local file, else the blob); decryption; then, under the message lock,
// the file removed and the message marked opened without its attachment;
// last the "opened" payload to the author and the own devices.
#include "apps/desktop/client/once/open_once.h"

#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/once/texts.h"
#include "apps/desktop/client/session/capture_protection.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"

namespace lumbrio::client::once {

namespace asio = boost::asio;

namespace {

// Why the message cannot be shown, checked again under the lock.
Result<void> check_openable(const std::optional<store::ChatMessage>& found) {
  if (!found) return fail(texts::NO_MESSAGE);
  if (!found->once || found->from_me) return fail(texts::NOT_VIEW_ONCE);
  if (found->opened) return fail(texts::ALREADY_OPENED);
  if (!found->file) return fail(media::NO_FILE_TEXT);
  return {};
}

asio::awaitable<Result<std::vector<std::uint8_t>>> sealed_bytes(Client& client, const store::ChatMessage& m) {
  if (!m.file->local) {
    media::ProgressTarget progress{m.id, m.conv};
    co_return co_await media::download_blob(client, m.file->r.blob, media::ATTACHMENT_DOWNLOAD_MAX_BYTES,
                                            std::move(progress));
  }
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<std::vector<std::uint8_t>> {
    auto path = media::attachment_file_path(client.profile_dir, m.id);
    if (!path) return path.error();
    auto read = store::read_secret_file(*path);
    if (!read) return read.error();
    return std::vector<std::uint8_t>(read->span().begin(), read->span().end());
  });
}

}  // namespace

asio::awaitable<Result<SecretBytes>> open_once(messaging::SendStates states, std::string message_id) {
  Client& client = states.messaging.client();
  // Without protection no page may show the photo, so nothing is even read.
  if (!client.capture_protection->active()) co_return fail(CAPTURE_PROTECTION_FAILED_TEXT);

  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, message_id); });
  if (!found) co_return found.error();
  if (auto openable = check_openable(*found); !openable) co_return openable.error();
  const store::ChatMessage& m = **found;

  auto sealed = co_await sealed_bytes(client, m);
  if (!sealed) co_return sealed.error();
  auto plain = media::decrypt_file(m.file->r, *sealed);
  if (!plain) co_return plain.error();

  {
    // Reloaded under the lock: of two opens at once only the first shows it.
    auto held = co_await states.messaging.message_lock.lock();
    auto marked = co_await net::run_blocking(client.blocking, [&]() -> Result<store::ChatMessage> {
      auto current = store::load_message(*client.store, message_id);
      if (!current) return current.error();
      if (auto openable = check_openable(*current); !openable) return openable.error();
      media::remove_attachment_file(client.profile_dir, message_id);
      (*current)->opened = true;
      (*current)->file.reset();  // key and blob id are forgotten with it
      if (auto saved = store::update_message(*client.store, **current); !saved) return saved.error();
      return std::move(**current);
    });
    if (!marked) co_return marked.error();
    messaging::emit_message(client, events::MSG_UPDATE, *marked);
  }

  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  std::string author = m.sender.value_or(m.conv);
  messaging::Recipients recipients{std::move(author), me->user_id};
  proto::Payload opened = proto::payload::Opened{m.conv, m.id};
  auto queued = co_await messaging::enqueue_payload(client, m.conv, std::move(opened), std::move(recipients));
  if (!queued) co_return queued.error();
  co_return std::move(*plain);
}

}  // namespace lumbrio::client::once
