/*
 * Changes the body of one of the user's own text messages and queues the matching payload for the
 * others. The inner coroutine does the checks, the update and the outbox row in one transaction
 * under the message lock. Only when it has committed does the flush start and the chat-list
 * preview get refreshed under the contact lock.
 */
#include "apps/desktop/client/edits/edit_text.h"

#include "apps/desktop/client/edits/texts.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/messaging/stored_message.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/transaction.h"
#include "base/text.h"

namespace lumbrio::client::edits {

namespace asio = boost::asio;

asio::awaitable<Result<store::ChatMessage>> edit_text(messaging::Messaging& messaging, std::string id,
                                                      std::string body) {
  // Trimming comes first, so outer blanks do not use up the limit: three leading spaces before
  // 16000 letters still leave all 16000. A body of blanks alone becomes empty and is refused
  // before any lock is taken.
  body = std::string(cut_chars(trim(body), EDIT_MAX_CHARS));
  if (body.empty()) co_return fail(texts::EMPTY_MESSAGE);
  Client& client = messaging.client();

  // A coroutine of its own so that `held` is released when it ends, before the contact lock is
  // taken below. It captures by reference, so it stays a named local that outlives the await.
  auto edit = [&]() -> asio::awaitable<Result<store::ChatMessage>> {
    const auto held = co_await messaging.message_lock.lock();
    co_return co_await net::run_blocking(client.blocking, [&]() -> Result<store::ChatMessage> {
      store::Transaction tx(*client.store);
      if (!tx.begun()) return tx.begun().error();
      auto found = messaging::stored_message(*client.store, id);
      if (!found) return found.error();
      store::ChatMessage& m = *found;
      if (!m.from_me || m.kind != "text" || m.deleted) return fail(texts::NOT_EDITABLE);
      // A message without `ch` gives an empty channel name. The recipients are settled before the
      // body changes, and an error there refuses the edit.
      const messaging::ChannelName channel = m.ch ? messaging::ChannelName(*m.ch) : std::nullopt;
      auto recipients = messaging::channel_recipients(client, m.conv, channel);
      if (!recipients) return recipients.error();
      m.body = body;
      m.edited = true;
      if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
      proto::payload::Edit change{m.conv, m.id, m.body};
      if (auto queued = messaging::queue_payload_row(client, m.conv, std::move(change), std::move(*recipients));
          !queued)
        return queued.error();
      if (auto committed = tx.commit(); !committed) return committed.error();
      return std::move(m);
    });
  };
  auto edited = co_await edit();
  if (!edited) co_return edited;
  messaging::start_flush(client);
  const auto held = co_await client.contact_lock.lock();
  // The edit is already committed and queued here; an error reports the preview and does not undo
  // it.
  auto refreshed =
      co_await net::run_blocking(client.blocking, [&] { return messaging::refresh_preview(client, edited->conv); });
  if (!refreshed) co_return refreshed.error();
  co_return std::move(*edited);
}

}  // namespace lumbrio::client::edits
