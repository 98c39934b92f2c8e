// The start-up sweep: an own message still "sending" that no outbox row and
// no pending upload will send (a send cut short by a kill, or by an older
// version of this program) becomes "failed", so that the user sees it and
// can send it again. Run before any task of the account starts, so that no
// send is under way meanwhile.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstddef>

namespace lumbrio::client::messaging {

// The number of messages failed; one transaction. Blocking.
Result<std::size_t> fail_unqueued_sends(store::Store& store);

}  // namespace lumbrio::client::messaging
