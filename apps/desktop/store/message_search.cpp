// Both searches share the folding and the match; they differ in the rows they
// read, the messages they pass over and what a damaged row does.
#include "apps/desktop/store/message_search.h"

#include "apps/desktop/store/fold_case.h"
#include "apps/desktop/store/messages.h"
#include "base/text.h"

#include <cstdint>
#include <string>

namespace lumbrio::store {
namespace {

constexpr std::string_view SCAN_ALL_SQL = "SELECT id, data FROM messages ORDER BY ts DESC LIMIT ?";
// One page of a conversation, newest first, after the (ts, rowid) where the
// last page ended: the conversation's index gives this order without a sort.
constexpr std::string_view SCAN_CONV_PAGE_SQL =
    "SELECT id, data, ts, rowid FROM messages WHERE conv = ?1 AND (ts < ?2 OR (ts = ?2 AND rowid < ?3)) "
    "ORDER BY ts DESC, rowid DESC LIMIT ?4";
constexpr std::int64_t SCAN_CONV_PAGE_ROWS = 500;

struct PagePosition {
  std::int64_t ts = INT64_MAX;
  std::int64_t rowid = INT64_MAX;
};

// The next page of sealed rows, moving `at` past them.
Result<std::vector<MessageRow>> next_conv_page(const Store& store, const std::string& tag, PagePosition& at) {
  std::vector<MessageRow> rows;
  auto locked = store.lock();
  auto stmt = sqlite::Statement::prepare(locked.conn(), SCAN_CONV_PAGE_SQL, tag, at.ts, at.rowid, SCAN_CONV_PAGE_ROWS);
  if (!stmt) return stmt.error();
  auto read = stmt->each_row([&](const sqlite::Statement& row) -> Result<void> {
    auto taken = read_id_data_row(row);
    if (!taken) return taken.error();
    auto ts = row.column_int64(2);
    if (!ts) return ts.error();
    auto rowid = row.column_int64(3);
    if (!rowid) return rowid.error();
    at = {*ts, *rowid};
    rows.push_back(std::move(*taken));
    return {};
  });
  if (!read) return read.error();
  return rows;
}

std::string folded_query(std::string_view query) { return fold_case_tr(trim(query)); }

bool contains_folded(std::string_view text, std::string_view folded) {
  return fold_case_tr(text).find(folded) != std::string::npos;
}

// The body, or else the attached file's name (none: the empty name).
bool matches(const ChatMessage& message, std::string_view folded) {
  if (contains_folded(message.body, folded)) return true;
  return message.file && contains_folded(message.file->r.name, folded);
}

bool searched_by_all(const ChatMessage& message) {
  return !message.deleted && !message.once && message.kind != "call" && message.kind != "system";
}

bool searched_in_conversation(const ChatMessage& message) { return !message.deleted && message.kind != "call"; }

}  // namespace

Result<std::vector<ChatMessage>> run_search_all(Store& store, std::string_view query) {
  const std::string folded = folded_query(query);
  if (char_count(folded) < SEARCH_MIN_CHARS) return std::vector<ChatMessage>();

  auto rows = select_message_rows(store, SCAN_ALL_SQL, SEARCH_SCAN_LIMIT);
  if (!rows) return rows.error();
  std::vector<ChatMessage> hits;
  for (const auto& row : *rows) {
    auto message = open_message_row(store, row);
    if (!message || !searched_by_all(*message) || !matches(*message, folded)) continue;
    hits.push_back(std::move(*message));
    if (hits.size() == SEARCH_ALL_MAX_HITS) break;
  }
  return hits;
}

Result<std::vector<ChatMessage>> search_messages(Store& store, std::string_view conv, std::string_view query) {
  const std::string folded = folded_query(query);
  if (folded.empty()) return std::vector<ChatMessage>();

  // Page by page, so memory holds one page whatever the conversation's size.
  const std::string tag = conversation_tag(store, conv);
  PagePosition at;
  std::vector<ChatMessage> hits;
  for (std::int64_t scanned = 0; scanned < SEARCH_SCAN_LIMIT;) {
    auto rows = next_conv_page(store, tag, at);
    if (!rows) return rows.error();
    if (rows->empty()) break;
    for (const auto& row : *rows) {
      if (scanned++ == SEARCH_SCAN_LIMIT) break;
      auto message = open_message_row(store, row);
      if (!message) return message.error();
      if (!searched_in_conversation(*message) || !matches(*message, folded)) continue;
      hits.push_back(std::move(*message));
      if (hits.size() == SEARCH_CONV_MAX_HITS) return hits;
    }
  }
  return hits;
}

}  // namespace lumbrio::store
