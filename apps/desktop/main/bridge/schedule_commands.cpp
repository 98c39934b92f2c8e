// Each body decodes its arguments, calls one function of the scheduled
// feature and encodes what it returns; the lists change only there, each
// under its list's lock.
#include "apps/desktop/main/bridge/schedule_commands.h"

#include "apps/desktop/client/scheduled/lists.h"
#include "apps/desktop/client/scheduled/remind_message.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/scheduled/send_now.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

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
  // The size passed grows with the list: 256 for an empty one, 1,024 for three entries. The added
  // one keeps it above zero.
  proto::json::Writer w = proto::json::Writer::secret(256 * (list.size() + 1));
  proto::json::write(w, list);
  return Answer::json(std::move(w).take());
}

}  // namespace

asio::awaitable<Answer> schedule_message(Call& call) {
  // Arguments are read by position, so the numbers here must match the order in the command's
  // declaration. Arguments 2 to 4 may be absent and then stay empty in the draft; the
  // conversation, the body and the time are required.
  scheduled::ScheduleDraft draft{.conv = call.args.get<std::string>(0),
                                 .body = call.args.get<std::string>(1),
                                 .reply_to = call.args.optional<std::string>(2),
                                 .ch = call.args.optional<std::string>(3),
                                 .x = call.args.optional<proto::TextExtra>(4),
                                 .at = call.args.get<std::int64_t>(5)};
  // The draft is moved away here, so whatever is answered has to come from the returned record.
  auto record = co_await scheduled::schedule_message(*call.account->schedules, std::move(draft));
  if (!record) co_return error_of(record);
  // The page gets back the record as the feature made it, not an echo of its own arguments. It
  // holds the message body, hence the secret writer.
  proto::json::Writer w = proto::json::Writer::secret(512);
  proto::json::write(w, *record);
  co_return Answer::json(std::move(w).take());
}

asio::awaitable<Answer> scheduled_list(Call& call) {
  auto conv = call.args.optional<std::string>(0);
  // An absent conversation is passed on as nullopt, leaving the choice of entries to the feature.
  // What comes back is a plain list and not a Result, so there is no error to answer.
  co_return list_answer(co_await scheduled::scheduled_list(*call.account->schedules, std::move(conv)));
}

asio::awaitable<Answer> scheduled_cancel(Call& call) {
  // Success answers null; the page is not sent the shortened list and has to ask for it again if
  // it needs it.
  co_return null_or_error(co_await scheduled::cancel_scheduled(*call.account->schedules, call.args.get<std::string>(0)));
}

asio::awaitable<Answer> scheduled_send_now(Call& call) {
  // Needs the messaging state besides the schedules, since this command sends a message as well as
  // changing a list.
  auto sent = co_await scheduled::send_now(*call.account->schedules, *call.account->messaging,
                                           call.args.get<std::string>(0));
  co_return null_or_error(sent);
}

// Argument 0 is a text and argument 1 a 64-bit integer; both are required, and only success or the
// error is answered, not the new reminder.
asio::awaitable<Answer> remind(Call& call) {
  co_return null_or_error(co_await scheduled::remind_message(*call.account->schedules, call.args.get<std::string>(0),
                                                             call.args.get<std::int64_t>(1)));
}

asio::awaitable<Answer> reminders_list(Call& call) {
  // Unlike scheduled_list, this takes no conversation, so the page cannot narrow the reminders
  // through an argument.
  co_return list_answer(co_await scheduled::reminders_list(*call.account->schedules));
}

asio::awaitable<Answer> reminder_cancel(Call& call) {
  // Goes through cancel_reminder, not cancel_scheduled: the two lists have separate cancel calls,
  // so an id must go to the command of the list it came from.
  co_return null_or_error(co_await scheduled::cancel_reminder(*call.account->schedules, call.args.get<std::string>(0)));
}

}  // namespace lumbrio::bridge
