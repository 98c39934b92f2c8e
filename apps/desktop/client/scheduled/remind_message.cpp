/*
 * Turns a stored message into a reminder and hands it to add_reminder, which applies the time and
 * room rules.
 */
#include "apps/desktop/client/scheduled/remind_message.h"

#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"

namespace lumbrio::client::scheduled {

Reminder reminder_of(const store::ChatMessage& message, std::int64_t at) {
  std::string text = message.body;
  // A file's name stands in only when the body is empty; with neither, the text stays empty.
  if (text.empty() && message.file) text = message.file->r.name;
  return Reminder{.id = message.id, .conv = message.conv, .at = at, .text = std::move(text),
                  .call = message.x && message.x->plan.has_value()};
}

boost::asio::awaitable<Result<void>> remind_message(Schedules& schedules, std::string id, std::int64_t at) {
  Client& client = schedules.client();
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, id); });
  // Two separate outcomes: the load itself failed, or it worked and found no such message.
  if (!found) co_return found.error();
  if (!*found) co_return fail(texts::NO_MESSAGE);
  auto reminder = reminder_of(**found, at);
  co_return co_await add_reminder(schedules, std::move(reminder));
}

}  // namespace lumbrio::client::scheduled
