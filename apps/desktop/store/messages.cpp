// Messages table statements. A channel is matched with "ch IS ?" (the tag, or
// NULL for the main channel) so that the (conv, ch, ts) index serves it; the
// writer never stores an empty channel, only NULL.
#include "apps/desktop/store/messages.h"

#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"

#include <algorithm>
#include <limits>

namespace lumbrio::store {
namespace {

// Messages are stored as sealed records beside a few columns that SQL can filter and sort on:
// keyed tags for conversation and channel, the time and the expiry. Writers seal a message before
// taking the connection lock and then run one statement. Most readers compute the tags, collect
// the sealed rows under the lock, and open them after it is released. Queries that may be limited
// to one channel share a Scope, which picks the SQL form and supplies its first values. Lists are
// read newest first where a limit must keep the latest messages, then reversed for the caller.
constexpr std::int64_t NO_UPPER_BOUND = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MINUTE_MS = 60000;

// OR IGNORE makes a repeated id a silent no-op instead of an error; insert_message turns that into
// false.
constexpr std::string_view INSERT_SQL =
    "INSERT OR IGNORE INTO messages (id, conv, ts, data, expires, ch) VALUES (?, ?, ?, ?, ?, ?)";
// conv and ch are not updated, so an edit cannot move a message to another conversation or
// channel.
constexpr std::string_view UPDATE_SQL = "UPDATE messages SET data = ?, ts = ?, expires = ? WHERE id = ?";
constexpr std::string_view LOAD_SQL = "SELECT data FROM messages WHERE id = ?";
constexpr std::string_view DELETE_SQL = "DELETE FROM messages WHERE id = ?";
constexpr std::string_view UNQUEUED_SQL = "SELECT id, data FROM messages WHERE id NOT IN (SELECT id FROM outbox)";
// Continues after an exact (ts, id) position, so messages sharing a time are neither repeated nor
// lost. After (1000, "b") come (1000, "c") and (1001, "a"), but not (1000, "a").
constexpr std::string_view FROM_SQL =
    "SELECT id, data FROM messages WHERE conv = ? AND (ts > ? OR (ts = ? AND id > ?)) ORDER BY ts, id LIMIT ?";

// Each query in two forms: every channel of the conversation, or one channel.
struct ScopedSql {
  std::string_view all;
  // Takes one more value than the other form, the channel, bound directly after the conversation.
  std::string_view channel;
};

// Descending order makes LIMIT keep the messages closest to the upper bound; rowid settles the
// order among equal times.
constexpr ScopedSql PAGE_SQL = {
    "SELECT id, data FROM messages WHERE conv = ? AND ts < ? ORDER BY ts DESC, rowid DESC LIMIT ?",
    "SELECT id, data FROM messages WHERE conv = ? AND ch IS ? AND ts < ? ORDER BY ts DESC, rowid DESC LIMIT ?"};
// Shifts each time by the offset before dividing by the milliseconds in a day. At 22:00 UTC on day
// 0, ts is 79200000; three hours ahead adds 10800000, and 90000000 / 86400000 gives day 1. No
// order is requested, so callers must not rely on one.
constexpr ScopedSql DAYS_SQL = {
    "SELECT DISTINCT (ts + ?) / 86400000 FROM messages WHERE conv = ?",
    "SELECT DISTINCT (ts + ?) / 86400000 FROM messages WHERE conv = ? AND ch IS ?"};
constexpr ScopedSql FIRST_SQL = {
    "SELECT id FROM messages WHERE conv = ? AND ts >= ? ORDER BY ts ASC, rowid ASC LIMIT 1",
    "SELECT id FROM messages WHERE conv = ? AND ch IS ? AND ts >= ? ORDER BY ts ASC, rowid ASC LIMIT 1"};
constexpr ScopedSql COUNT_SQL = {"SELECT COUNT(*) FROM messages WHERE conv = ? AND ts >= ?",
                                 "SELECT COUNT(*) FROM messages WHERE conv = ? AND ch IS ? AND ts >= ?"};

// The ch column of a message in `conv`: the channel's tag, NULL for none or "".
std::optional<std::string> channel_column(const Store& store, std::string_view conv,
                                          std::optional<std::string_view> channel) {
  // An empty name and no name both become NULL, matching how insert_message stores the main
  // channel. Other names are tagged together with the conversation.
  if (!channel || channel->empty()) return std::nullopt;
  return record_tag(store.tag_key(), names::message_channel_tag(conv, *channel));
}

// Where a query looks: the conversation's tag and, for one channel, its ch value.
struct Scope {
  std::string conv;
  // Needed because an empty `channel` is ambiguous by itself: with this flag set it selects the
  // main channel, without it every channel.
  bool one_channel = false;
  std::optional<std::string> channel;
};

// No channel argument covers the whole conversation, "" gives one_channel with a NULL tag and so
// the main channel, and any other name gives one_channel with that name's tag.
Scope scope_of(const Store& store, std::string_view conv, ChannelArg channel) {
  return {conversation_tag(store, conv), channel.has_value(), channel_column(store, conv, channel)};
}

// Binds the scope first, then `tail`.
template <class... Tail>
Result<sqlite::Statement> prepare_scoped(const sqlite::Connection& conn, const ScopedSql& sql, const Scope& scope,
                                         const Tail&... tail) {
  // The values are bound by position, so `tail` must follow the order of the placeholders after
  // the scope in both SQL forms.
  if (scope.one_channel) return sqlite::Statement::prepare(conn, sql.channel, scope.conv, scope.channel, tail...);
  return sqlite::Statement::prepare(conn, sql.all, scope.conv, tail...);
}

// Opens every row in result order; one that does not open fails the list.
Result<std::vector<ChatMessage>> open_in_order(const Store& store, Result<std::vector<MessageRow>> rows) {
  // Taking the whole Result lets callers pass a query's outcome straight in; a database error
  // comes out unchanged.
  if (!rows) return rows.error();
  std::vector<ChatMessage> messages;
  messages.reserve(rows->size());
  for (const auto& row : *rows) {
    auto message = open_message_row(store, row);
    if (!message) return message.error();
    messages.push_back(std::move(*message));
  }
  return messages;
}

// The same, then turns the list to oldest first.
Result<std::vector<ChatMessage>> open_newest_first(const Store& store, Result<std::vector<MessageRow>> rows) {
  auto messages = open_in_order(store, std::move(rows));
  // The rows had to be read newest first for the limit to keep the latest ones, so the order is
  // turned only here.
  if (messages) std::reverse(messages->begin(), messages->end());
  return messages;
}

// The lock ends with this function, so callers open the returned rows without holding it.
Result<std::vector<MessageRow>> select_page(const Store& store, const Scope& scope, std::optional<std::int64_t> before,
                                            std::uint32_t limit) {
  auto locked = store.lock();
  // Without `before`, the largest 64-bit value is bound, so the same statement also serves the
  // first page.
  auto stmt = prepare_scoped(locked.conn(), PAGE_SQL, scope, before.value_or(NO_UPPER_BOUND),
                             static_cast<std::int64_t>(limit));
  if (!stmt) return stmt.error();
  return collect_message_rows(*stmt);
}

}  // namespace

// Writers and readers, the conversation search included, must all derive the tag here: a different
// key or name would make stored rows impossible to find.
std::string conversation_tag(const Store& store, std::string_view conv) {
  return record_tag(store.tag_key(), names::message_conv_tag(conv));
}

// Expects the id in column 0 and the sealed data in column 1. Further columns are left to the
// caller, as the conversation search does with ts and rowid.
Result<MessageRow> read_id_data_row(const sqlite::Statement& row) {
  auto id = row.column_text(0);
  if (!id) return id.error();
  auto data = row.column_blob(1);
  if (!data) return data.error();
  // SQLite's column memory lasts only until the statement moves on, so both values are copied.
  return MessageRow{std::string(*id), {data->begin(), data->end()}};
}

// Steps a live statement, so the caller must hold the connection lock until this returns.
Result<std::vector<MessageRow>> collect_message_rows(sqlite::Statement& stmt) {
  std::vector<MessageRow> rows;
  auto read = stmt.each_row([&](const sqlite::Statement& row) -> Result<void> {
    auto taken = read_id_data_row(row);
    if (!taken) return taken.error();
    rows.push_back(std::move(*taken));
    return {};
  });
  if (!read) return read.error();
  return rows;
}

Result<std::string> read_id_row(const sqlite::Statement& row) {
  auto id = row.column_text(0);
  if (!id) return id.error();
  return std::string(*id);
}

// The record name is built from the row's id, as it was when sealing, so id and data must come
// from the same row.
Result<ChatMessage> open_message_row(const Store& store, const MessageRow& row) {
  return open_message_record(store, names::message_data(row.id), row.data);
}

// Returns true when a row was added and false when the insert was ignored, in which case the
// stored message stays as it was.
Result<bool> insert_message(Store& store, const ChatMessage& message) {
  const std::string conv = conversation_tag(store, message.conv);
  auto sealed = seal_message_record(store, names::message_data(message.id), message);
  if (!sealed) return sealed.error();
  const auto channel = channel_column(store, message.conv, message.ch);
  auto locked = store.lock();
  auto inserted =
      sqlite::run(locked.conn(), INSERT_SQL, message.id, conv, message.ts, *sealed, message.expires_at, channel);
  if (!inserted) return inserted.error();
  // Read under the same lock as the insert; otherwise another thread's statement could replace the
  // count.
  return sqlite3_changes(locked.conn().get()) > 0;
}

// An id with no row is not an error: the statement matches nothing and the call still succeeds.
Result<void> update_message(Store& store, const ChatMessage& message) {
  auto sealed = seal_message_record(store, names::message_data(message.id), message);
  if (!sealed) return sealed.error();
  auto locked = store.lock();
  return sqlite::run(locked.conn(), UPDATE_SQL, *sealed, message.ts, message.expires_at, message.id);
}

Result<std::optional<ChatMessage>> load_message(Store& store, std::string_view id) {
  // The lock is a temporary that ends with this statement, so the record is opened below without
  // it.
  auto sealed = sqlite::select_blob(store.lock().conn(), LOAD_SQL, id);
  if (!sealed) return sealed.error();
  // An unknown id is a successful empty result; an existing record that does not open is an error.
  if (!*sealed) return std::optional<ChatMessage>();
  auto message = open_message_record(store, names::message_data(id), **sealed);
  if (!message) return message.error();
  return std::optional<ChatMessage>(std::move(*message));
}

Result<void> delete_message(Store& store, std::string_view id) {
  auto locked = store.lock();
  return sqlite::run(locked.conn(), DELETE_SQL, id);
}

Result<std::vector<ChatMessage>> load_messages_before(Store& store, std::string_view conv,
                                                      std::optional<std::int64_t> before, std::uint32_t limit) {
  // Passing no channel covers the whole conversation. The result is the latest `limit` messages
  // before the bound, oldest first.
  return open_newest_first(store, select_page(store, scope_of(store, conv, std::nullopt), before, limit));
}

Result<std::vector<ChatMessage>> load_messages_after(Store& store, std::string_view conv,
                                                     const MessagePosition& after, std::uint32_t limit) {
  // after.ts is bound twice, once for later times and once for the tie on id. The query already
  // runs oldest first, so nothing is reversed.
  return open_in_order(store, select_message_rows(store, FROM_SQL, conversation_tag(store, conv), after.ts, after.ts,
                                                 after.id, static_cast<std::int64_t>(limit)));
}

Result<std::vector<ChatMessage>> select_unqueued_messages(Store& store,
                                                          const std::function<bool(const ChatMessage&)>& keep) {
  std::vector<ChatMessage> kept;
  // Unlike the other readers, this holds the lock during the whole scan, including opening each
  // record and calling `keep`. Memory then holds only the accepted messages, but `keep` should be
  // quick and must not wait for another thread that needs the store.
  auto locked = store.lock();
  auto stmt = sqlite::Statement::prepare(locked.conn(), UNQUEUED_SQL);
  if (!stmt) return stmt.error();
  auto read = stmt->each_row([&](const sqlite::Statement& row) -> Result<void> {
    auto taken = read_id_data_row(row);
    if (!taken) return taken.error();
    auto message = open_message_row(store, *taken);
    // A message that does not open is passed over, while a row that cannot be read from the
    // database fails the call.
    if (message && keep(*message)) kept.push_back(std::move(*message));
    return {};
  });
  if (!read) return read.error();
  return kept;
}

Result<MessagePage> query_messages_page(Store& store, std::string_view conv, std::optional<std::int64_t> before,
                                        std::optional<std::uint32_t> limit, ChannelArg channel) {
  // A missing limit takes the default and a larger one is cut to PAGE_MAX; a limit of 0 gives an
  // empty page.
  const std::uint32_t size = std::min(limit.value_or(PAGE_DEFAULT), PAGE_MAX);
  auto rows = select_page(store, scope_of(store, conv, channel), before, size);
  if (!rows) return rows.error();
  MessagePage page;
  page.messages.reserve(rows->size());
  for (auto& row : *rows) {
    auto message = open_message_row(store, row);
    if (message) {
      page.messages.push_back(std::move(*message));
    } else {
      // One damaged record does not cost the caller the page: its id is reported instead. These
      // ids stay newest first, as only the messages are reversed below.
      page.unreadable_ids.push_back(std::move(row.id));
    }
  }
  std::reverse(page.messages.begin(), page.messages.end());
  return page;
}

Result<std::vector<std::int64_t>> query_message_days(Store& store, std::string_view conv, ChannelArg channel,
                                                     std::int64_t offset_min) {
  std::int64_t offset = 0;
  // The offset comes from the caller, so the multiplication is checked. 180 becomes 10800000, and
  // negative offsets work the same way.
  if (__builtin_mul_overflow(offset_min, MINUTE_MS, &offset)) return fail("geçersiz saat farkı");
  const Scope scope = scope_of(store, conv, channel);

  std::vector<std::int64_t> days;
  auto locked = store.lock();
  // The offset's placeholder stands before the conversation's, so prepare_scoped, which binds the
  // scope first, cannot be used here.
  auto stmt = scope.one_channel
                  ? sqlite::Statement::prepare(locked.conn(), DAYS_SQL.channel, offset, scope.conv, scope.channel)
                  : sqlite::Statement::prepare(locked.conn(), DAYS_SQL.all, offset, scope.conv);
  if (!stmt) return stmt.error();
  auto read = stmt->each_row([&](const sqlite::Statement& row) -> Result<void> {
    auto day = row.column_int64(0);
    if (!day) return day.error();
    days.push_back(*day);
    return {};
  });
  if (!read) return read.error();
  return days;
}

Result<std::optional<FirstMessage>> query_first_message_at(Store& store, std::string_view conv, ChannelArg channel,
                                                           std::int64_t ts) {
  const Scope scope = scope_of(store, conv, channel);
  // Held across both queries, so other users of this connection cannot add or delete a message
  // between finding the first one and counting.
  auto locked = store.lock();

  auto first = prepare_scoped(locked.conn(), FIRST_SQL, scope, ts);
  if (!first) return first.error();
  auto found = first->step();
  if (!found) return found.error();
  // With no message at or after `ts` the result is absent, and the count is not run.
  if (!*found) return std::optional<FirstMessage>();
  auto id = read_id_row(*first);
  if (!id) return id.error();

  // Uses the same scope and lower bound as the first query, so the count includes the message
  // found. For times 10, 20, 20 and 30 with ts = 20, the first message at 20 is returned with a
  // count of 3.
  auto count = prepare_scoped(locked.conn(), COUNT_SQL, scope, ts);
  if (!count) return count.error();
  auto counted = count->step();
  if (!counted) return counted.error();
  if (!*counted) return fail("ileti sayısı okunamadı");
  auto n = count->column_int64(0);
  if (!n) return n.error();
  return std::optional<FirstMessage>(FirstMessage{std::move(*id), *n});
}

}  // namespace lumbrio::store
