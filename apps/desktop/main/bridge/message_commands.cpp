// Each body decodes its arguments, calls one function of the messaging or
// edits feature and encodes what it returns.
#include "apps/desktop/main/bridge/message_commands.h"

#include "apps/desktop/client/edits/deletes.h"
#include "apps/desktop/client/edits/edit_text.h"
#include "apps/desktop/client/messaging/mark_read.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/messaging/retry.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/messaging/typing.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/store/messages.h"

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace messaging = client::messaging;

// Takes two steps, stored message to view and view to JSON; send_message and edit_message share
// it, so both answer in the same shape.
Answer view_of(const store::ChatMessage& message) {
  return Answer::json(messaging::message_view_json(messaging::message_view(message)));
}

}  // namespace

asio::awaitable<Answer> send_message(Call& call) {
  // Conversation and body are read as required arguments, the other four as optional ones that
  // stay empty when not given. The numbers are positions in the command's argument list, so a
  // change of that order must be made here too.
  messaging::TextDraft draft{.conv = call.args.get<std::string>(0),
                             .body = call.args.get<std::string>(1),
                             .reply_to = call.args.optional<std::string>(2),
                             .story = call.args.optional<std::string>(3),
                             .ch = call.args.optional<std::string>(4),
                             .extras = call.args.optional<proto::TextExtra>(5)};
  // The draft is moved into the call and must not be read afterwards; the answer is built from the
  // returned message instead.
  auto sent = co_await messaging::send_text(*call.account->messaging, std::move(draft));
  if (!sent) co_return error_of(sent);
  co_return view_of(*sent);
}

asio::awaitable<Answer> edit_message(Call& call) {
  auto edited = co_await client::edits::edit_text(*call.account->messaging, call.args.get<std::string>(0),
                                                  call.args.get<std::string>(1));
  if (!edited) co_return error_of(edited);
  // The view comes from the message edit_text returned, not from the text the page sent.
  co_return view_of(*edited);
}

asio::awaitable<Answer> retry_message(Call& call) {
  // Needs the media state besides the messaging state, which the other commands here do without.
  auto retried = co_await messaging::retry_message(*call.account->messaging, *call.account->media,
                                                   call.args.get<std::string>(0));
  if (!retried) co_return error_of(retried);
  co_return Answer::null();
}

asio::awaitable<Answer> delete_messages(Call& call) {
  // The ids go down as one list in one call, so the page gets one outcome for the whole list, null
  // or an error, and nothing per id.
  auto deleted = co_await client::edits::delete_messages(*call.account->messaging, call.args.get<std::string>(0),
                                                         call.args.get<std::vector<std::string>>(1),
                                                         call.args.get<bool>(2));
  if (!deleted) co_return error_of(deleted);
  co_return Answer::null();
}

asio::awaitable<Answer> clear_chat(Call& call) {
  // The two flags are both plain bools side by side, so swapping positions 1 and 2 would still
  // compile; keep them in the order the edits feature takes them.
  auto cleared = co_await client::edits::clear_chat(*call.account->messaging, call.args.get<std::string>(0),
                                                    call.args.get<bool>(1), call.args.get<bool>(2));
  if (!cleared) co_return error_of(cleared);
  co_return Answer::null();
}

asio::awaitable<Answer> mark_read(Call& call) {
  // Only success or failure is looked at; a success answers null, without a view of the
  // conversation.
  auto marked = co_await messaging::mark_read(*call.account->messaging, call.args.get<std::string>(0));
  if (!marked) co_return error_of(marked);
  co_return Answer::null();
}

asio::awaitable<Answer> send_typing(Call& call) {
  auto sent = co_await messaging::send_typing(*call.account->messaging, call.args.get<std::string>(0));
  // A failure is answered as an error here too, although the indicator is ephemeral, so the
  // calling page has to expect one.
  if (!sent) co_return error_of(sent);
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
