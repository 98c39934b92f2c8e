// The user has read a conversation: its unread state is cleared and the
// authors get read receipts (in a one-to-one chat only while the user's
// setting allows them; in groups always).
#pragma once

#include "base/result.h"

#include <string_view>

namespace lumbrio::client::messaging {

class Messaging;

// Blocking (store work), run under the client's contact lock; the receipts go
// out as tasks of their own. The error is a store error; once the cleared
// state is saved, nothing fails.
Result<void> mark_read(Messaging& messaging, std::string_view conv);

}  // namespace lumbrio::client::messaging
