// The retry loop of store writes that must not be lost.
#include "apps/desktop/client/session/store_retry.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"

#include <algorithm>

namespace lumbrio::client {

boost::asio::awaitable<bool> keep_writing(Client& client, std::string_view what, const StoreWrite& write) {
  auto backoff = client.timings.backoff_first;
  // Looked at only before each sleep, so a flag raised during the wait still lets one more write
  // run.
  while (!client.leaving.load()) {
    co_await client.clock->sleep(backoff);
    auto written = co_await write();
    if (written) co_return true;
    log().warn("{} yerel kayda yazılamadı, yeniden denenecek: {}", what, written.error().for_log());
    // With a first wait of 1 s and a maximum of 30 s, the waits run 1, 2, 4, 8, 16, 30, 30: the
    // doubled 32 is cut down.
    backoff = std::min(backoff * 2, client.timings.backoff_max);
  }
  co_return false;
}

}  // namespace lumbrio::client
