/*
 * Applies one caller-supplied change to a list of stored messages, then refreshes the
 * conversation's preview if asked. The loop runs on the blocking pool under the message lock, and
 * its block ends before the contact lock is awaited, so this function does not hold both at once.
 * The loop's result is kept aside instead of being returned at once, which lets the second stage
 * run after a partial failure.
 */
#include "apps/desktop/client/incoming/message_change.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"

namespace lumbrio::client::incoming {

namespace asio = boost::asio;

asio::awaitable<Result<>> change_messages(Incoming& incoming, std::vector<std::string> ids, MessageChange change,
                                          std::optional<std::string> refresh_conv) {
  Client& client = incoming.client();
  bool saved_any = false;
  Result<> looped;
  {
    const messaging::MessageLock::Guard held = co_await incoming.messaging->message_lock.lock();
    looped = co_await net::run_blocking(client.blocking, [&]() -> Result<> {
      for (const auto& id : ids) {
        auto loaded = store::load_message(*client.store, id);
        if (!loaded) return loaded.error();
        if (!*loaded || !change(**loaded)) continue;
        if (auto saved = store::update_message(*client.store, **loaded); !saved) return saved.error();
        saved_any = true;
        messaging::emit_message(client, events::MSG_UPDATE, **loaded);
      }
      return {};
    });
  }
  // With ids a, b and c and a failed save of b, a is already stored, so the preview still has to
  // follow it. If the refresh fails too, its error is returned in place of the loop's.
  if (saved_any && refresh_conv) {
    const auto guard = co_await client.contact_lock.lock();
    auto refreshed = co_await net::run_blocking(client.blocking,
                                                [&] { return messaging::refresh_preview(client, *refresh_conv); });
    if (!refreshed) co_return refreshed.error();
  }
  co_return looped;
}

}  // namespace lumbrio::client::incoming
