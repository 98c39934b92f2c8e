/*
 * Binds the cut-off time and the row cap to one query; rows without an expiry never match, and no
 * order is promised.
 */
#include "apps/desktop/store/expired_messages.h"

namespace lumbrio::store {

namespace {
constexpr std::string_view EXPIRED_SQL = "SELECT id, data FROM messages WHERE expires IS NOT NULL AND expires <= ? LIMIT ?";
}  // namespace

Result<std::vector<MessageRow>> select_expired_messages(const Store& store, std::int64_t now, std::size_t limit) {
  return select_message_rows(store, EXPIRED_SQL, now, static_cast<std::int64_t>(limit));
}

}  // namespace lumbrio::store
