/*
 * Warns about rows that would not open, remembering across calls, in one mutex-guarded set, which
 * profile and key pairs were already logged.
 */
#include "apps/desktop/client/session/skipped_rows.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"

#include <fmt/format.h>

#include <mutex>
#include <set>

namespace lumbrio::client {

void log_skipped(std::string_view text, const Client& client, const std::vector<std::string>& keys) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  for (const auto& key : keys) {
    // Without the line feed, profile "a" with key "bc" and profile "ab" with key "c" would share
    // one entry.
    if (logged.insert(client.profile + '\n' + key).second) log().warn(fmt::runtime(text), key);
  }
}

}  // namespace lumbrio::client
