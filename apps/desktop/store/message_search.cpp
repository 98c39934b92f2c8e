// Both searches share the folding and the match; they differ in the rows they
// read, the messages they pass over and what a damaged row does.
#include "apps/desktop/store/message_search.h"

#include "apps/desktop/store/fold_case.h"
#include "apps/desktop/store/messages.h"
#include "base/text.h"

#include <string>

namespace lumbrio::store {
namespace {

constexpr std::string_view SCAN_ALL_SQL = "SELECT id, data FROM messages ORDER BY ts DESC LIMIT ?";
constexpr std::string_view SCAN_CONV_SQL = "SELECT id, data FROM messages WHERE conv = ? ORDER BY ts DESC";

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

  auto rows = select_message_rows(store, SCAN_CONV_SQL, conversation_tag(store, conv));
  if (!rows) return rows.error();
  std::vector<ChatMessage> hits;
  for (const auto& row : *rows) {
    auto message = open_message_row(store, row);
    if (!message) return message.error();
    if (!searched_in_conversation(*message) || !matches(*message, folded)) continue;
    hits.push_back(std::move(*message));
    if (hits.size() == SEARCH_CONV_MAX_HITS) break;
  }
  return hits;
}

}  // namespace lumbrio::store
