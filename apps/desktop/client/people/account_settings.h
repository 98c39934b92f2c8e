// The one read of the user's settings that every privacy decision goes
// through (privacy rules, read receipts, presence sharing, notification
// previews). No record gives the defaults. A record that cannot be read (a
// store error, a tampered value) must not open the account to strangers: it
// gives the restrictive settings and a warning.
#pragma once

#include "apps/desktop/store/settings.h"

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

// Every privacy rule "contacts" with empty lists; no read receipts, presence
// sharing or notification previews; everything else as the defaults.
store::Settings restrictive_settings();

// Blocking.
store::Settings account_settings(Client& client);

}  // namespace lumbrio::client::people
