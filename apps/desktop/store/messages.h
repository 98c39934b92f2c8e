// The messages table: one sealed ChatMessage per row, the conversation and the
// channel kept only as keyed tags, id and times in clear. Lists read the raw
// rows under the connection lock and open them after it is released.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/sqlite.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

inline constexpr std::uint32_t PAGE_DEFAULT = 60;
inline constexpr std::uint32_t PAGE_MAX = 5000;

// The conv column of a conversation's messages: the keyed tag of its id.
std::string conversation_tag(const Store& store, std::string_view conv);

// One fetched row, still sealed.
struct MessageRow {
  std::string id;
  std::vector<std::uint8_t> data;
};

// Column 0 as the id text and column 1 as the sealed bytes.
Result<MessageRow> read_id_data_row(const sqlite::Statement& row);
// Column 0 as the id text.
Result<std::string> read_id_row(const sqlite::Statement& row);
// Opens a fetched row under the associated data of its own id.
Result<ChatMessage> open_message_row(const Store& store, const MessageRow& row);

// Steps a prepared SELECT of (id, data) to its end, copying every row out; a
// stepping error or a column of the wrong type fails the whole list.
Result<std::vector<MessageRow>> collect_message_rows(sqlite::Statement& stmt);

// Prepares and collects a SELECT of (id, data) under the connection lock.
template <class... Args>
Result<std::vector<MessageRow>> select_message_rows(const Store& store, std::string_view sql, const Args&... args) {
  auto locked = store.lock();
  auto stmt = sqlite::Statement::prepare(locked.conn(), sql, args...);
  if (!stmt) return stmt.error();
  return collect_message_rows(*stmt);
}

// True when a new row was written, false when the id was already stored (the
// stored row is left as it was).
Result<bool> insert_message(Store& store, const ChatMessage& message);
// Rewrites data, ts and expiry of the row with the message's id; conversation
// and channel never change. A missing row is no error.
Result<void> update_message(Store& store, const ChatMessage& message);
Result<std::optional<ChatMessage>> load_message(Store& store, std::string_view id);
// A missing row is no error; the message's files are the caller's.
Result<void> delete_message(Store& store, std::string_view id);

// The `limit` newest messages of the conversation, every channel, with ts
// strictly below `before` (no bound when absent), oldest first.
Result<std::vector<ChatMessage>> load_messages_before(Store& store, std::string_view conv,
                                                      std::optional<std::int64_t> before, std::uint32_t limit);

// A place in a conversation's (ts, id) order.
struct MessagePosition {
  std::int64_t ts = 0;
  std::string id;  // empty: before every message of that time
};
// At most `limit` messages of the conversation, every channel, past `after`
// in (ts, id) order, oldest first: paging on from the last one seen gives
// each message once, also where several share a time.
Result<std::vector<ChatMessage>> load_messages_after(Store& store, std::string_view conv,
                                                     const MessagePosition& after, std::uint32_t limit);

// The messages that no outbox row under their own id queues and that `keep`
// picks, each opened as the table is read (the connection lock held
// throughout), so only the kept ones are held. One that does not open is
// skipped.
Result<std::vector<ChatMessage>> select_unqueued_messages(Store& store,
                                                          const std::function<bool(const ChatMessage&)>& keep);

// A channel argument: absent means every channel together, the empty text the
// main channel (messages stored without a channel), any other text that channel.
using ChannelArg = std::optional<std::string_view>;

// The records of a page that opened, oldest first, and the ids of the rows
// that did not: one damaged row must not hide the rest of a conversation.
struct MessagePage {
  std::vector<ChatMessage> messages;
  std::vector<std::string> unreadable_ids;
};

// The page shown for a conversation: at most PAGE_MAX rows, PAGE_DEFAULT when
// no limit is given.
Result<MessagePage> query_messages_page(Store& store, std::string_view conv,
                                                     std::optional<std::int64_t> before,
                                                     std::optional<std::uint32_t> limit, ChannelArg channel);

// The distinct day numbers (days since 1970-01-01 on a clock shifted by
// `offset_min` minutes) that hold messages, in no particular order.
Result<std::vector<std::int64_t>> query_message_days(Store& store, std::string_view conv, ChannelArg channel,
                                                     std::int64_t offset_min);

struct FirstMessage {
  std::string id;       // the oldest message at or after the time
  std::int64_t count = 0;  // messages at or after the time, that one included

  friend bool operator==(const FirstMessage&, const FirstMessage&) = default;
};

// None when no message lies at or after `ts`. Both figures come from one state
// of the table.
Result<std::optional<FirstMessage>> query_first_message_at(Store& store, std::string_view conv, ChannelArg channel,
                                                           std::int64_t ts);

}  // namespace lumbrio::store
