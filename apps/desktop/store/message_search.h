// Searching sealed messages: the records are opened in memory and their folded
// body or file name is matched against the folded query as a plain substring.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumbrio::store {

inline constexpr std::int64_t SEARCH_SCAN_LIMIT = 50000;   // newest messages of the account (or conversation) one search examines
inline constexpr std::size_t SEARCH_ALL_MAX_HITS = 60;
inline constexpr std::size_t SEARCH_MIN_CHARS = 2;         // of the folded query, for the global search
inline constexpr std::size_t SEARCH_CONV_MAX_HITS = 100;

// The global search, newest first. It opens up to SEARCH_SCAN_LIMIT records,
// so callers run it on the blocking pool. Rows that do not open are skipped;
// deleted, view-once, "call" and "system" messages never match.
Result<std::vector<ChatMessage>> run_search_all(Store& store, std::string_view query);

// The search within one conversation, newest first, over its
// SEARCH_SCAN_LIMIT newest messages read page by page: any non-empty folded
// query; "system" and view-once messages are searched, deleted and "call"
// ones are not. A row that does not open fails the search.
Result<std::vector<ChatMessage>> search_messages(Store& store, std::string_view conv, std::string_view query);

}  // namespace lumbrio::store
