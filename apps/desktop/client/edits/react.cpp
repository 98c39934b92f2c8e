/*
 * Sets or removes the user's reaction on a stored message and passes it on to the chat's other
 * side or the group. The inner coroutine loads, checks, changes and saves the message under the
 * message lock. Once that lock is released, the recipients are looked up again and the payload is
 * queued, so the peers hear only of a reaction that was saved.
 */
#include "apps/desktop/client/edits/react.h"

#include "apps/desktop/client/edits/texts.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"

namespace lumbrio::client::edits {

namespace asio = boost::asio;

bool may_react(const store::ChatMessage& message) {
  return !message.deleted && message.kind != "call" && message.kind != "system";
}

asio::awaitable<Result<store::ChatMessage>> react(messaging::Messaging& messaging, std::string id,
                                                  std::optional<std::string> emoji) {
  // Empty text and no emoji become the same case here, so both the stored change and the payload
  // treat it as a removal.
  if (emoji && emoji->empty()) emoji.reset();
  Client& client = messaging.client();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);

  auto change = [&]() -> asio::awaitable<Result<store::ChatMessage>> {
    const auto held = co_await messaging.message_lock.lock();
    co_return co_await net::run_blocking(client.blocking, [&]() -> Result<store::ChatMessage> {
      auto found = store::load_message(*client.store, id);
      if (!found) return found.error();
      if (!*found) return fail(texts::NO_MESSAGE);
      store::ChatMessage& m = **found;
      if (!may_react(m)) return fail(texts::NOT_REACTABLE);
      // Only the error counts here: it refuses the reaction before the message is changed. The
      // list itself is dropped and taken anew below.
      if (auto member = messaging::group_recipients(client, m.conv); !member) return member.error();
      // Reactions are keyed by user id, so each user has at most one: a second emoji overwrites
      // the first. Erasing a missing entry does nothing, so removing twice is harmless.
      if (emoji) m.reactions[me->user_id] = *emoji;
      else m.reactions.erase(me->user_id);
      if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
      return std::move(m);
    });
  };
  auto changed = co_await change();
  if (!changed) co_return std::move(changed);

  auto recipients =
      co_await net::run_blocking(client.blocking, [&] { return messaging::group_recipients(client, changed->conv); });
  if (!recipients) co_return recipients.error();
  // `emoji` is passed on as an optional; an empty one tells the peers of the removal.
  proto::payload::React payload{changed->conv, changed->id, emoji};
  auto queued = co_await messaging::enqueue_payload(client, changed->conv, std::move(payload), std::move(*recipients));
  if (!queued) co_return queued.error();
  co_return std::move(changed);
}

}  // namespace lumbrio::client::edits
