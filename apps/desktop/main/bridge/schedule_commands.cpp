// The lists change only through the scheduled folder's list changes, each
// under its list's lock.
#include "apps/desktop/main/bridge/schedule_commands.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace scheduled = client::scheduled;

// Bodies are message content: the answer's buffer zeroes itself.
template <class T>
Answer list_answer(const std::vector<T>& list) {
  proto::json::Writer w = proto::json::Writer::secret(256 * (list.size() + 1));
  proto::json::write(w, list);
  return Answer::json(std::move(w).take());
}

// The reminder a stored message gets: its body, else its file's name.
scheduled::Reminder reminder_of(const store::ChatMessage& m, std::int64_t at) {
  std::string text = m.body;
  if (text.empty() && m.file) text = m.file->r.name;
  return scheduled::Reminder{.id = m.id, .conv = m.conv, .at = at, .text = std::move(text),
                             .call = m.x && m.x->plan.has_value()};
}

template <class T>
using ChangeList = asio::awaitable<Result<void>> (*)(scheduled::Schedules&, scheduled::ListChange<T>);

// Drops every entry with the call's id and saves the list; an unknown id is
// no error.
template <class T>
asio::awaitable<Answer> cancel_by_id(Call& call, ChangeList<T> change) {
  const auto& id = call.args.get<std::string>(0);
  auto changed = co_await change(*call.account->schedules, [&](std::vector<T>& list) -> Result<void> {
    std::erase_if(list, [&](const T& entry) { return entry.id == id; });
    return {};
  });
  if (!changed) co_return error_of(changed);
  co_return Answer::null();
}

}  // namespace

asio::awaitable<Answer> schedule_message(Call& call) {
  scheduled::ScheduleDraft draft{.conv = call.args.get<std::string>(0),
                                 .body = call.args.get<std::string>(1),
                                 .reply_to = call.args.optional<std::string>(2),
                                 .ch = call.args.optional<std::string>(3),
                                 .x = call.args.optional<proto::TextExtra>(4),
                                 .at = call.args.get<std::int64_t>(5)};
  auto record = co_await scheduled::schedule_message(*call.account->schedules, std::move(draft));
  if (!record) co_return error_of(record);
  proto::json::Writer w = proto::json::Writer::secret(512);
  proto::json::write(w, *record);
  co_return Answer::json(std::move(w).take());
}

asio::awaitable<Answer> scheduled_list(Call& call) {
  auto& client = *call.client;
  const auto conv = call.args.optional<std::string>(0);
  auto list = co_await net::run_blocking(client.blocking, [&] { return scheduled::load_scheduled(*client.store); });
  std::vector<scheduled::Scheduled> kept = list ? std::move(*list) : std::vector<scheduled::Scheduled>{};
  if (conv) std::erase_if(kept, [&](const scheduled::Scheduled& s) { return s.conv != *conv; });
  co_return list_answer(kept);
}

asio::awaitable<Answer> scheduled_cancel(Call& call) { return cancel_by_id(call, &scheduled::change_scheduled); }

// The record leaves the list only with its stored message: a send that is
// refused keeps it scheduled and answers the refusal.
asio::awaitable<Answer> scheduled_send_now(Call& call) {
  auto& client = *call.client;
  auto& messaging = *call.account->messaging;
  std::function<bool(const scheduled::Scheduled&)> pick = [id = call.args.get<std::string>(0)](
                                                               const scheduled::Scheduled& s) { return s.id == id; };
  std::optional<Result<store::ChatMessage>> sent;
  scheduled::ScheduledSend send = [&](scheduled::Scheduled record,
                                      store::TransactionStep take_out) -> asio::awaitable<void> {
    client::messaging::TextDraft draft = scheduled::text_draft(std::move(record));
    sent = co_await client::messaging::send_text(messaging, std::move(draft), std::move(take_out));
  };
  auto picked = co_await scheduled::send_scheduled(*call.account->schedules, std::move(pick), std::move(send));
  if (!picked) co_return error_of(picked);
  if (!sent) co_return Answer::error(std::string(NO_SCHEDULED_TEXT));
  if (!*sent) co_return error_of(*sent);
  client::messaging::emit_message(client, client::events::MESSAGE, **sent);
  co_return Answer::null();
}

asio::awaitable<Answer> remind(Call& call) {
  auto& client = *call.client;
  const auto& id = call.args.get<std::string>(0);
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, id); });
  if (!found) co_return error_of(found);
  if (!*found) co_return Answer::error(std::string(client::texts::NO_MESSAGE));
  auto reminder = reminder_of(**found, call.args.get<std::int64_t>(1));
  auto added = co_await scheduled::add_reminder(*call.account->schedules, std::move(reminder));
  if (!added) co_return error_of(added);
  co_return Answer::null();
}

asio::awaitable<Answer> reminders_list(Call& call) {
  auto& client = *call.client;
  auto list = co_await net::run_blocking(client.blocking, [&] { return scheduled::load_reminders(*client.store); });
  co_return list_answer(list ? *list : std::vector<scheduled::Reminder>{});
}

asio::awaitable<Answer> reminder_cancel(Call& call) { return cancel_by_id(call, &scheduled::change_reminders); }

}  // namespace lumbrio::bridge
