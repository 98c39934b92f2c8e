/*
 * Answers the page's questions about stored messages by running one store query per call on the
 * blocking pool and handing its result or error back. The three channel-aware reads pass their
 * channel through the same conversion first, while the searches take no channel. Only the paged
 * read does more after the query: it logs the rows that could not be opened.
 */
#include "apps/desktop/client/messaging/history.h"

#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/skipped_rows.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/message_search.h"

namespace lumbrio::client::messaging {
namespace {

// An empty name must stay a given name: turning it into none would widen a main channel query to
// every channel.
store::ChannelArg channel_of(const Channel& channel) {
  return channel ? store::ChannelArg(*channel) : std::nullopt;
}

}  // namespace

boost::asio::awaitable<Result<std::vector<store::ChatMessage>>> history_page(Client& client, std::string conv,
                                                                             std::optional<std::int64_t> before,
                                                                             std::optional<std::uint32_t> limit,
                                                                             Channel channel) {
  // The lambda refers to the parameters, which are taken by value and so live in the coroutine
  // frame until the pool has answered.
  auto page = co_await net::run_blocking(client.blocking, [&] {
    return store::query_messages_page(*client.store, conv, before, limit, channel_of(channel));
  });
  if (!page) co_return page.error();
  // Unreadable rows do not fail the page, so it can hold fewer messages than the query matched.
  log_skipped(texts::MESSAGE_SKIPPED, client, page->unreadable_ids);
  co_return std::move(page->messages);
}

boost::asio::awaitable<Result<std::vector<std::int64_t>>> history_days(Client& client, std::string conv,
                                                                       Channel channel, std::int64_t offset_min) {
  co_return co_await net::run_blocking(client.blocking, [&] {
    return store::query_message_days(*client.store, conv, channel_of(channel), offset_min);
  });
}

boost::asio::awaitable<Result<std::optional<store::FirstMessage>>> history_first_at(Client& client, std::string conv,
                                                                                    Channel channel, std::int64_t ts) {
  co_return co_await net::run_blocking(client.blocking, [&] {
    return store::query_first_message_at(*client.store, conv, channel_of(channel), ts);
  });
}

boost::asio::awaitable<Result<std::vector<store::ChatMessage>>> search_history(Client& client,
                                                                               std::optional<std::string> conv,
                                                                               std::string query) {
  co_return co_await net::run_blocking(client.blocking, [&] {
    // A given conv, even an empty one, limits the search to that conversation; only none searches
    // the whole account.
    return conv ? store::search_messages(*client.store, *conv, query) : store::run_search_all(*client.store, query);
  });
}

}  // namespace lumbrio::client::messaging
