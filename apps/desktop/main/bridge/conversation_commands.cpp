// Each body decodes its arguments, calls one function of the people or
// messaging feature and encodes what it returns; message content goes into
// answers that zero themselves.
#include "apps/desktop/main/bridge/conversation_commands.h"

#include "apps/desktop/client/messaging/history.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/people/contact_view.h"
#include "apps/desktop/client/people/conversations.h"
#include "proto/json_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace json = proto::json;
namespace messaging = client::messaging;

// Consumes the list: each record moves into its view.
Answer message_list(std::vector<store::ChatMessage> list) {
  // A secret writer, because the views carry message content. The size passed grows with the list,
  // and the + 1 keeps it above zero for an empty one: 3 messages give 2048, none gives 512.
  json::Writer w = json::Writer::secret(512 * (list.size() + 1));
  w.begin_array();
  // The records are moved from one by one, so `list` holds nothing usable after the loop.
  for (auto& m : list) messaging::write_message_view(w, messaging::message_view(std::move(m)));
  w.end_array();
  return Answer::json(std::move(w).take());
}

}  // namespace

// Uses a secret writer as `message_list` does. The contacts are only read here, so they are
// written from const references and not consumed.
boost::asio::awaitable<Answer> conversations(Call& call) {
  auto list = co_await client::people::conversation_list(*call.client);
  if (!list) co_return error_of(list);
  json::Writer w = json::Writer::secret(512 * (list->size() + 1));
  w.begin_array();
  for (const auto& contact : *list) client::people::write_contact_view(w, contact);
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

boost::asio::awaitable<Answer> open_conversation(Call& call) {
  // Taken into a local so that it can be moved into the call; an absent or null name stays an
  // empty optional and is passed on as such.
  auto username = call.args.optional<std::string>(1);
  auto opened =
      co_await client::people::open_conversation(*call.client, call.args.get<std::string>(0), std::move(username));
  if (!opened) co_return error_of(opened);
  co_return Answer::json(client::people::contact_view_json(*opened));
}

// The three optional arguments go on unfilled when absent: no default for the page size or the
// starting point is chosen here, that is left to `history_page`.
boost::asio::awaitable<Answer> messages(Call& call) {
  auto before = call.args.optional<std::int64_t>(1);
  auto limit = call.args.optional<std::uint32_t>(2);
  auto channel = call.args.optional<std::string>(3);
  auto page = co_await messaging::history_page(*call.client, call.args.get<std::string>(0), before, limit,
                                               std::move(channel));
  if (!page) co_return error_of(page);
  // The page's records are handed over, not copied; `page` must not be read after this.
  co_return message_list(std::move(*page));
}

// The table lists `ch` at 1 and `offsetMin` at 2, so the indexes follow the table and not the
// meaning: the optional one stands in the middle.
boost::asio::awaitable<Answer> message_days(Call& call) {
  auto channel = call.args.optional<std::string>(1);
  auto days = co_await messaging::history_days(*call.client, call.args.get<std::string>(0), std::move(channel),
                                               call.args.get<std::int64_t>(2));
  if (!days) co_return error_of(days);
  // The answer holds bare numbers and no message content, so an ordinary writer is enough.
  json::Writer w(16 * (days->size() + 1));
  w.begin_array();
  for (const auto day : *days) w.i64(day);
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

boost::asio::awaitable<Answer> first_message_at(Call& call) {
  auto channel = call.args.optional<std::string>(1);
  auto first = co_await messaging::history_first_at(*call.client, call.args.get<std::string>(0), std::move(channel),
                                                    call.args.get<std::int64_t>(2));
  if (!first) co_return error_of(first);
  // Two layers are opened in turn: the result, whose failure was returned above, and the optional
  // inside it. No message at or after the time is a normal outcome, so it answers null and not an
  // error.
  if (!*first) co_return Answer::null();
  json::Writer w;
  w.begin_array();
  w.string((*first)->id);
  w.i64((*first)->count);
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

boost::asio::awaitable<Answer> search_messages(Call& call) {
  // Wrapped in an optional because `search_history` serves both searches, and a conversation given
  // here narrows it to that one.
  std::optional<std::string> conv = call.args.get<std::string>(0);
  auto found = co_await messaging::search_history(*call.client, std::move(conv), call.args.get<std::string>(1));
  if (!found) co_return error_of(found);
  co_return message_list(std::move(*found));
}

// The same search with no conversation given, so the query is argument 0 here and not 1 as in
// `search_messages`.
boost::asio::awaitable<Answer> search_all(Call& call) {
  auto found = co_await messaging::search_history(*call.client, std::nullopt, call.args.get<std::string>(0));
  if (!found) co_return error_of(found);
  co_return message_list(std::move(*found));
}

}  // namespace lumbrio::bridge
