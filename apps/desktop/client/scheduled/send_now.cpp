/*
 * Sends one scheduled record early by running the shared send pass with a filter on its id. The
 * callback leaves its outcome in a local variable, because the pass itself reports only how many
 * records it picked. Afterwards a failed load, an id that matched nothing, and a send that ran are
 * told apart.
 */
#include "apps/desktop/client/scheduled/send_now.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/scheduled/texts.h"
#include "apps/desktop/client/session/events.h"

#include <functional>
#include <optional>

namespace lumbrio::client::scheduled {

namespace asio = boost::asio;

asio::awaitable<Result<store::ChatMessage>> send_now(Schedules& schedules, messaging::Messaging& messaging,
                                                     std::string id) {
  std::function<bool(const Scheduled&)> pick = [id = std::move(id)](const Scheduled& s) { return s.id == id; };
  std::optional<Result<store::ChatMessage>> sent;
  ScheduledSend send = [&](Scheduled record, store::TransactionStep take_out) -> asio::awaitable<void> {
    messaging::TextDraft draft = text_draft(std::move(record));
    sent = co_await messaging::send_text(messaging, std::move(draft), std::move(take_out));
  };
  auto picked = co_await send_scheduled(schedules, std::move(pick), std::move(send));
  if (!picked) co_return picked.error();
  // Still empty means the callback never ran, so no record had the id; a refused send fills it
  // with an error instead.
  if (!sent) co_return fail(texts::NO_SCHEDULED);
  if (*sent) messaging::emit_message(schedules.client(), events::MESSAGE, **sent);
  co_return std::move(*sent);
}

}  // namespace lumbrio::client::scheduled
