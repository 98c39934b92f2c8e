// The sticker state of one account, owned by the account's object: the lock
// that keeps two sticker commands from writing over each other's change of
// the library. Every load-change-save of the library holds it; no upload or
// download ever runs under it.
#pragma once

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/net/async_mutex.h"

namespace lumbrio::client::stickers {

class Stickers {
 public:
  net::AsyncMutex library_lock{LockName::sticker_library};
};

// The account's states a sticker command works with.
struct StickerStates {
  messaging::Messaging& messaging;
  Stickers& stickers;

  Client& client() const { return messaging.client(); }
};

}  // namespace lumbrio::client::stickers
