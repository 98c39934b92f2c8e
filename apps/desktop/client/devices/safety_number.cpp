// Nothing is cached: every call fetches both lists and recomputes.
#include "apps/desktop/client/devices/safety_number.h"

#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/session/me.h"
#include "e2ee/safety_number.h"

namespace lumbrio::client {

namespace asio = boost::asio;

// `conv` serves as the peer's user id in the fetch and in the fingerprint. It is taken by value so
// the coroutine still owns it after suspending.
asio::awaitable<Result<std::string>> safety_number(Devices& devices, std::string conv) {
  const auto me = current_me(*devices.client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  auto own = co_await fetch_devices(devices, me->user_id);
  if (!own) co_return own.error();
  auto peer = co_await fetch_devices(devices, conv);
  if (!peer) co_return peer.error();
  const auto own_print = e2ee::numeric_fingerprint(me->user_id, e2ee::join_signing_keys(*own));
  const auto peer_print = e2ee::numeric_fingerprint(conv, e2ee::join_signing_keys(*peer));
  // Each side passes its own print first, so equal numbers on both ends need a combination that
  // ignores argument order.
  co_return e2ee::combine_fingerprints(own_print, peer_print);
}

}  // namespace lumbrio::client
