// The settings read with its fallbacks.
#include "apps/desktop/client/people/account_settings.h"

#include "apps/desktop/client/people/people_log.h"
#include "apps/desktop/client/people/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/kv.h"

#include <fmt/format.h>

namespace lumbrio::client::people {

// Starts from the defaults so that a setting not named here still has a valid value. The rules of
// Privacy are filled by position.
store::Settings restrictive_settings() {
  store::Settings s = store::Settings::defaults();
  const store::PrivacyRule contacts_only{.who = "contacts", .allow = {}, .deny = {}};
  s.privacy = store::Privacy{contacts_only, contacts_only, contacts_only,
                             contacts_only, contacts_only, contacts_only};
  s.read_receipts = false;
  s.share_presence = false;
  s.notify_preview = false;
  return s;
}

store::Settings account_settings(Client& client) {
  // Two layers come back: an error when the record cannot be read, and an empty optional when none
  // is stored. Only the first leads to the restrictive settings.
  auto stored = store::kv_get_settings(*client.store);
  if (!stored) {
    log().warn(fmt::runtime(texts::SETTINGS_UNREADABLE), stored.error().for_log());
    return restrictive_settings();
  }
  return stored->value_or(store::Settings::defaults());
}

}  // namespace lumbrio::client::people
