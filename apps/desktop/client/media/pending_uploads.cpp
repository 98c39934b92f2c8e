/*
 * Loads the whole id list, edits it in memory and writes it back, all under one hold of the
 * store's lock.
 */
#include "apps/desktop/client/media/pending_uploads.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"

#include <algorithm>
#include <vector>

namespace lumbrio::client::media {

Result<void> PendingUploads::change(store::Store& store, std::string_view message_id, Change change) {
  const auto locked = store.lock();  // recursive: the reads and writes below take it again
  auto stored = store::kv_get_pending_uploads(store);
  if (!stored) return stored.error();
  // No stored list yet counts as an empty one, unlike a failed read, which has returned above.
  std::vector<std::string> ids = std::move(*stored).value_or(std::vector<std::string>{});
  if (change == Change::add) {
    ids.emplace_back(message_id);
  } else {
    std::erase(ids, message_id);
  }
  return store::kv_set_pending_uploads(store, ids);
}

boost::asio::awaitable<Result<void>> PendingUploads::change_on(Client& client, std::string message_id, Change change) {
  // Capturing by reference works because the coroutine's frame holds the id and the change until
  // the awaited work ends; the client must live that long too.
  co_return co_await net::run_blocking(client.blocking,
                                       [&] { return this->change(*client.store, message_id, change); });
}

}  // namespace lumbrio::client::media
