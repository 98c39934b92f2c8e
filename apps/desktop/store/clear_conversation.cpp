/*
 * Collects the ids of a conversation's messages up to a time, then deletes the rows by the same
 * condition and hands the ids back.
 */
#include "apps/desktop/store/clear_conversation.h"

#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sqlite.h"

namespace lumbrio::store {

namespace {

// Both statements must keep the same condition, or the returned ids no longer match the deleted
// rows. The bound is inclusive: with until 500, a row at 500 goes and one at 501 stays.
constexpr std::string_view CLEAR_SELECT_SQL = "SELECT id FROM messages WHERE conv = ? AND ts <= ?";
constexpr std::string_view CLEAR_DELETE_SQL = "DELETE FROM messages WHERE conv = ? AND ts <= ?";

}  // namespace

Result<std::vector<std::string>> delete_messages_until(Store& store, std::string_view conv, std::int64_t until) {
  const std::string tag = conversation_tag(store, conv);
  auto locked = store.lock();
  auto select = sqlite::Statement::prepare(locked.conn(), CLEAR_SELECT_SQL, tag, until);
  if (!select) return select.error();
  std::vector<std::string> ids;
  auto walked = select->each_row([&](const sqlite::Statement& row) -> Result<void> {
    auto id = read_id_row(row);
    if (!id) return id.error();
    ids.push_back(std::move(*id));
    return {};
  });
  // An id that cannot be read ends the call here, before any row is deleted.
  if (!walked) return walked.error();
  if (auto deleted = sqlite::run(locked.conn(), CLEAR_DELETE_SQL, tag, until); !deleted) return deleted.error();
  return ids;
}

}  // namespace lumbrio::store
