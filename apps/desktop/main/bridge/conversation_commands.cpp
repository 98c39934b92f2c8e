// Every store call goes to the blocking pool; the answers are written on the
// serial lane. Records that do not open are skipped, never rewritten, so
// nothing of them is lost; each is logged once per run.
#include "apps/desktop/main/bridge/conversation_commands.h"

#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/people/contact_view.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/message_search.h"
#include "apps/desktop/store/messages.h"
#include "proto/json_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace json = proto::json;

// Logs each skipped row of a profile the first time a command meets it.
void log_skipped(std::string_view text, const client::Client& client, const std::vector<std::string>& keys) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  for (const auto& key : keys) {
    if (logged.insert(client.profile + '\n' + key).second) client::log().warn(fmt::runtime(text), key);
  }
}

// The channel argument at `i`: absent or null selects every channel.
store::ChannelArg channel_arg(const Call& call, std::size_t i) {
  const auto* ch = call.args.find<std::string>(i);
  return ch ? store::ChannelArg(*ch) : std::nullopt;
}

// Consumes the list: each record moves into its view.
Answer message_list(std::vector<store::ChatMessage> list) {
  json::Writer w = json::Writer::secret(512 * (list.size() + 1));
  w.begin_array();
  for (auto& m : list) client::messaging::write_message_view(w, client::messaging::message_view(std::move(m)));
  w.end_array();
  return Answer::json(std::move(w).take());
}

}  // namespace

boost::asio::awaitable<Answer> conversations(Call& call) {
  auto& client = *call.client;
  auto loaded = co_await net::run_blocking(client.blocking, [&] { return store::load_contacts(*client.store); });
  if (!loaded) co_return error_of(loaded);
  log_skipped(CONTACT_SKIPPED_TEXT, client, loaded->unreadable_tags);

  auto& list = loaded->contacts;
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.last_ts > b.last_ts; });
  json::Writer w = json::Writer::secret(512 * (list.size() + 1));
  w.begin_array();
  for (const auto& contact : list) client::people::write_contact_view(w, contact);
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

// Under the contact lock: a profile or a command saving the record in between
// would otherwise be written over. The user's own id opens "Kayıtlı Mesajlar"
// (made on first use like any other), which is no contact: no user name and
// no trust for the privacy rules.
boost::asio::awaitable<Answer> open_conversation(Call& call) {
  const auto& user_id = call.args.get<std::string>(0);
  const auto* username = call.args.find<std::string>(1);
  auto& client = *call.client;
  const auto me = client::current_me(client);
  if (!me) co_return Answer::error(std::string(client::NOT_REGISTERED_TEXT));
  const bool saved_messages = user_id == me->user_id;

  const auto held = co_await client.contact_lock.lock();
  auto view = co_await net::run_blocking(client.blocking, [&]() -> Result<std::string> {
    auto contact = client::contact_or_default(client, user_id);
    if (!contact) return contact.error();
    if (!saved_messages) {
      if (username) contact->username = *username;
      contact->trusted = true;
    }
    if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved.error();
    return client::people::contact_view_json(*contact);
  });
  if (!view) co_return error_of(view);
  co_return Answer::json(std::move(*view));
}

boost::asio::awaitable<Answer> messages(Call& call) {
  const auto& conv = call.args.get<std::string>(0);
  const auto* before = call.args.find<std::int64_t>(1);
  const auto* limit = call.args.find<std::uint32_t>(2);
  const auto channel = channel_arg(call, 3);
  auto& client = *call.client;
  auto page = co_await net::run_blocking(client.blocking, [&] {
    return store::query_messages_page(*client.store, conv, before ? std::optional(*before) : std::nullopt,
                                      limit ? std::optional(*limit) : std::nullopt, channel);
  });
  if (!page) co_return error_of(page);
  log_skipped(MESSAGE_SKIPPED_TEXT, client, page->unreadable_ids);
  co_return message_list(std::move(page->messages));
}

boost::asio::awaitable<Answer> message_days(Call& call) {
  const auto& conv = call.args.get<std::string>(0);
  const auto channel = channel_arg(call, 1);
  const auto offset_min = call.args.get<std::int64_t>(2);
  auto& client = *call.client;
  auto days = co_await net::run_blocking(client.blocking, [&] {
    return store::query_message_days(*client.store, conv, channel, offset_min);
  });
  if (!days) co_return error_of(days);
  json::Writer w(16 * (days->size() + 1));
  w.begin_array();
  for (const auto day : *days) w.i64(day);
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

boost::asio::awaitable<Answer> first_message_at(Call& call) {
  const auto& conv = call.args.get<std::string>(0);
  const auto channel = channel_arg(call, 1);
  const auto ts = call.args.get<std::int64_t>(2);
  auto& client = *call.client;
  auto first = co_await net::run_blocking(client.blocking, [&] {
    return store::query_first_message_at(*client.store, conv, channel, ts);
  });
  if (!first) co_return error_of(first);
  if (!*first) co_return Answer::null();
  json::Writer w;
  w.begin_array();
  w.string((*first)->id);
  w.i64((*first)->count);
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

boost::asio::awaitable<Answer> search_messages(Call& call) {
  const auto& conv = call.args.get<std::string>(0);
  const auto& query = call.args.get<std::string>(1);
  auto& client = *call.client;
  auto found = co_await net::run_blocking(client.blocking, [&] {
    return store::search_messages(*client.store, conv, query);
  });
  if (!found) co_return error_of(found);
  co_return message_list(std::move(*found));
}

boost::asio::awaitable<Answer> search_all(Call& call) {
  const auto& query = call.args.get<std::string>(0);
  auto& client = *call.client;
  auto found =
      co_await net::run_blocking(client.blocking, [&] { return store::run_search_all(*client.store, query); });
  if (!found) co_return error_of(found);
  co_return message_list(std::move(*found));
}

}  // namespace lumbrio::bridge
