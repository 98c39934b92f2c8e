/*
 * Turns a store query for due messages into deletions one row at a time, and groups the deleted
 * ids by conversation for the caller to announce.
 */
#include "apps/desktop/client/housekeeping/expired_messages.h"

#include "apps/desktop/client/housekeeping/housekeeping_log.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/expired_messages.h"
#include "apps/desktop/store/messages.h"

namespace lumbrio::client::housekeeping {

Result<RemovedIds> remove_expired_messages(Client& client, std::int64_t now, std::size_t limit) {
  auto rows = store::select_expired_messages(*client.store, now, limit);
  if (!rows) return rows.error();
  RemovedIds removed;
  for (const auto& row : *rows) {
    // Opened before the delete, since the conversation id comes from the opened message and the
    // row is gone afterwards.
    auto message = store::open_message_row(*client.store, row);
    media::remove_attachment_file(client.profile_dir, row.id);
    if (!store::delete_message(*client.store, row.id)) continue;
    if (message) removed[message->conv].push_back(row.id);
    else log().warn(fmt::runtime(UNREADABLE_EXPIRED_LOG), row.id);
  }
  return removed;
}

}  // namespace lumbrio::client::housekeeping
