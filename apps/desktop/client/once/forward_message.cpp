// A text is sent anew through send_text; a file becomes a new stored message
// with the same file description, its sealed copy copied where it is here,
// stored and queued as a file the user sends.
#include "apps/desktop/client/once/forward_message.h"

#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/once/texts.h"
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

// Kinds not named here pass, and forward_message sends all of them but "text" to forward_file,
// which refuses a message without an attachment.
bool may_forward(const store::ChatMessage& m) {
  return !m.deleted && !m.once && m.kind != "system" && m.kind != "call";
}

// Of the extras only the link preview travels on.
std::optional<proto::TextExtra> forwarded_extras(const store::ChatMessage& m) {
  // No preview means no extras at all, not an empty set: a poll leaves as its bare body.
  if (!m.x || !m.x->preview) return std::nullopt;
  proto::TextExtra extras;
  extras.preview = m.x->preview;
  return extras;
}

// Whether the sealed file now lies under the new id as well; a copy that
// fails leaves nothing behind. Blocking.
bool copy_sealed_file(Client& client, const std::string& from_id, const std::string& to_id) {
  auto from = media::attachment_file_path(client.profile_dir, from_id);
  auto to = media::attachment_file_path(client.profile_dir, to_id);
  if (!from || !to) return false;
  auto sealed = store::read_secret_file(*from);
  // The bytes are copied still sealed, so the file description of the original opens the copy too.
  return sealed && media::replace_file(*to, sealed->span());
}

asio::awaitable<Result<messaging::MessageView>> forward_text(messaging::SendStates states, const store::ChatMessage& m,
                                                             std::string to) {
  messaging::TextDraft draft{.conv = std::move(to), .body = m.body, .extras = forwarded_extras(m)};
  auto sent = co_await messaging::send_text(states.messaging, std::move(draft));
  if (!sent) co_return sent.error();
  // Reached only when send_text succeeded; the event and the returned view are made from the same
  // message.
  messaging::emit_message(states.messaging.client(), events::MESSAGE, *sent);
  co_return messaging::message_view(*sent);
}

asio::awaitable<Result<messaging::MessageView>> forward_file(messaging::SendStates states, const store::ChatMessage& m,
                                                             std::string to, const Me& me) {
  Client& client = states.messaging.client();
  if (!m.file) co_return fail(media::NO_FILE_TEXT);
  // The permission check and the recipients come before the file is copied, so a refused
  // conversation leaves no sealed file under a new id.
  auto recipients = co_await net::run_blocking(client.blocking, [&]() -> Result<std::optional<messaging::Recipients>> {
    if (auto allowed = messaging::check_can_send(client, to); !allowed) return allowed.error();
    return messaging::group_recipients(client, to);
  });
  if (!recipients) co_return recipients.error();

  store::ChatMessage copy;
  // Needed before there is a row, because the sealed copy is filed under this id.
  copy.id = messaging::new_message_id(client.random);
  // A copy of the description, so that clearing its blob below leaves the original message alone.
  proto::FileRef ref = m.file->r;
  bool local = false;
  if (m.file->local)
    local = co_await net::run_blocking(client.blocking, [&] { return copy_sealed_file(client, m.id, copy.id); });
  // A message marked local whose sealed file cannot be copied goes on with its blob. With neither
  // there is nothing to send.
  if (!local && ref.blob.empty()) co_return fail(texts::FILE_NOT_HERE);
  // Worked out now because `to` is moved into the copy below and must not be read after that.
  const bool self = to == me.user_id;
  // A copy here travels as a new blob; the chat with oneself keeps the old one.
  if (local && !self) ref.blob.clear();

  copy.conv = std::move(to);
  copy.from_me = true;
  copy.body = m.body;
  copy.ts = now_ms(client);
  // With oneself no delivery is waited for, so the copy starts as "sent"; elsewhere it starts as
  // "sending".
  copy.status = std::string(self ? messaging::status::SENT : messaging::status::SENDING);
  copy.kind = "file";
  // `local` tells whether the copying worked, not what the original row claimed: an original
  // marked local whose file is gone gives a copy marked as not here.
  copy.file = store::Attachment{std::move(ref), local};
  messaging::recipient_set(copy, *recipients, me.user_id);
  if (auto stored = co_await media::store_outgoing_file(states, copy, self, true); !stored) co_return stored.error();
  co_return messaging::message_view(copy);
}

}  // namespace

asio::awaitable<Result<messaging::MessageView>> forward_message(messaging::SendStates states, std::string message_id,
                                                                std::string to) {
  Client& client = states.messaging.client();
  // The result has two layers: an error when the store fails, and an empty optional when no
  // message has this id.
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, message_id); });
  if (!found) co_return found.error();
  if (!*found) co_return fail(texts::NO_MESSAGE);
  // A reference into `found`. Both helpers take it by reference too, which holds across their
  // suspensions because this coroutine awaits them to the end and keeps `found` in its frame.
  const store::ChatMessage& m = **found;
  if (!may_forward(m)) co_return fail(texts::CANNOT_FORWARD);
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  if (m.kind == "text") co_return co_await forward_text(states, m, std::move(to));
  // Only this route needs `me`, to tell the chat with oneself from the others.
  co_return co_await forward_file(states, m, std::move(to), *me);
}

}  // namespace lumbrio::client::once
