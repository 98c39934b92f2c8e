// The persistent list of messages whose attachments still wait for upload
// (kv "pending_uploads", oldest first, duplicates allowed). Every change is
// one read-modify-write under the store's connection lock, so no other
// thread's write lands in between; inside a caller's store transaction it
// commits with the rest of that transaction. A list that cannot be read is
// never overwritten: the change fails instead, so no other message's id is
// lost, and the caller's send fails with it.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::media {

class PendingUploads {
 public:
  enum class Change { add, remove };

  // Appends the id at the end, or removes every occurrence of it. Blocking.
  Result<void> change(store::Store& store, std::string_view message_id, Change change);

  // change() on the client's blocking pool.
  boost::asio::awaitable<Result<void>> change_on(Client& client, std::string message_id, Change change);
};

}  // namespace lumbrio::client::media
