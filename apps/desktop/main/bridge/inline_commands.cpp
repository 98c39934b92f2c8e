// Each body decodes its arguments, calls one function of its feature and
// encodes what it returns.
#include "apps/desktop/main/bridge/inline_commands.h"

#include "apps/desktop/client/calls/call_log.h"
#include "apps/desktop/client/edits/polls.h"
#include "apps/desktop/client/edits/react.h"
#include "apps/desktop/client/groups/join_request.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/once/forward_message.h"
#include "apps/desktop/client/stories/story_list.h"
#include "apps/desktop/main/bridge/invite_link.h"
#include "apps/desktop/net/blocking.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace messaging = client::messaging;

Answer view_answer(const messaging::MessageView& view) { return Answer::json(messaging::message_view_json(view)); }

}  // namespace

asio::awaitable<Answer> vote(Call& call) {
  auto view = co_await client::edits::close_poll(*call.account->messaging, call.args.get<std::string>(0),
                                                 call.args.get<std::vector<std::uint8_t>>(1), call.args.get<bool>(2));
  if (!view) co_return error_of(view);
  co_return view_answer(*view);
}

asio::awaitable<Answer> react(Call& call) {
  // A missing emoji is passed on as an empty optional; setting or removing is decided in the edits
  // feature, not here.
  auto emoji = call.args.optional<std::string>(1);
  auto changed = co_await client::edits::react(*call.account->messaging, call.args.get<std::string>(0),
                                               std::move(emoji));
  if (!changed) co_return error_of(changed);
  // What comes back here is turned into a view first, unlike in forward_message, whose result is
  // encoded as it is.
  co_return view_answer(messaging::message_view(*changed));
}

asio::awaitable<Answer> stories(Call& call) {
  auto list = co_await client::stories::story_list(*call.account->stories);
  if (!list) co_return error_of(list);
  // The size asked for grows with the list: three stories give 512 * 4 = 2048, and an empty list,
  // answered as [], still gives 512.
  proto::json::Writer w = proto::json::Writer::secret(512 * (list->size() + 1));
  w.begin_array();
  for (const auto& view : *list) client::stories::write_story_view(w, view);
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

asio::awaitable<Answer> join_by_link(Call& call) {
  // Parsed before the groups feature is called, so a malformed link is answered with its error and
  // no join request is made.
  auto link = parse_invite_link(call.args.get<std::string>(0));
  if (!link) co_return error_of(link);
  client::groups::JoinInvite invite{link->group, link->token, link->inviter};
  auto asked = co_await client::groups::ask_to_join(*call.account->groups, std::move(invite));
  if (!asked) co_return error_of(asked);
  // The name is the one the link carried, so a link without a name answers an empty JSON string.
  co_return Answer::json(proto::json::to_json(link->name));
}

asio::awaitable<Answer> delete_call_records(Call& call) {
  auto& client = *call.client;
  auto& state = *call.account->calls;
  const auto& ids = call.args.get<std::vector<std::string>>(0);
  // The body captures client, state and ids by reference. They stay valid because this coroutine
  // is suspended, with its frame intact, until the body has ended; a body that ran on past the
  // co_await would be left with dangling references.
  auto deleted =
      co_await net::run_blocking(client.blocking, [&] { return client::calls::delete_call_records(client, state, ids); });
  if (!deleted) co_return error_of(deleted);
  co_return Answer::null();
}

asio::awaitable<Answer> forward_message(Call& call) {
  auto& account = *call.account;
  // Forwarding works on the messaging, people and media states together. The local lives in the
  // coroutine's frame, so it lasts until the forward has ended.
  const messaging::SendStates states{*account.messaging, *account.people, *account.media};
  auto view = co_await client::once::forward_message(states, call.args.get<std::string>(0),
                                                     call.args.get<std::string>(1));
  if (!view) co_return error_of(view);
  co_return view_answer(*view);
}

}  // namespace lumbrio::bridge
