/*
 * Reads the stored lists and removes entries from them. Reads load a whole list through the
 * blocking executor and filter the copy in memory, while cancels hand change_scheduled or
 * change_reminders a function that edits the list in place.
 */
#include "apps/desktop/client/scheduled/lists.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"

namespace lumbrio::client::scheduled {

boost::asio::awaitable<std::vector<Scheduled>> scheduled_list(Schedules& schedules, std::optional<std::string> conv) {
  Client& client = schedules.client();
  auto list = co_await net::run_blocking(client.blocking, [&] { return load_scheduled(*client.store); });
  // A failed load ends here as an empty list, so a caller can't tell it from having nothing
  // scheduled.
  std::vector<Scheduled> kept = list ? std::move(*list) : std::vector<Scheduled>{};
  if (conv) std::erase_if(kept, [&](const Scheduled& s) { return s.conv != *conv; });
  co_return kept;
}

boost::asio::awaitable<std::vector<Reminder>> reminders_list(Schedules& schedules) {
  Client& client = schedules.client();
  auto list = co_await net::run_blocking(client.blocking, [&] { return load_reminders(*client.store); });
  co_return list ? std::move(*list) : std::vector<Reminder>{};
}

boost::asio::awaitable<Result<void>> cancel_scheduled(Schedules& schedules, std::string id) {
  // Capturing `id` by reference is sound because it is this coroutine's own parameter and lives
  // until the awaited change is done.
  co_return co_await change_scheduled(schedules, [&](std::vector<Scheduled>& list) -> Result<void> {
    std::erase_if(list, [&](const Scheduled& entry) { return entry.id == id; });
    return {};
  });
}

boost::asio::awaitable<Result<void>> cancel_reminder(Schedules& schedules, std::string id) {
  co_return co_await change_reminders(schedules, [&](std::vector<Reminder>& list) -> Result<void> {
    std::erase_if(list, [&](const Reminder& entry) { return entry.id == id; });
    return {};
  });
}

}  // namespace lumbrio::client::scheduled
