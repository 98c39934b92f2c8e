// Profiles that start out registered at a test server, without the
// registration flow; shared by the client tests and the client benchmark.
#pragma once

#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"
#include "e2ee/account.h"
#include "tests/server/test_server.h"

#include <string>

namespace lumbrio::client::testing {

// Stores the identity and the pickled account in the profile.
Result<void> write_identity(store::Store& store, const Me& me, const e2ee::Account& account);

// A device of `account` that the server knows, with `one_time_keys` keys and a
// fallback key to claim, marked published; nothing is stored.
testserver::DeviceInfo register_device(testserver::TestServer& server, e2ee::Account& account,
                                       unsigned one_time_keys = 50);

// A new Olm account with `one_time_keys` published keys, registered at
// `server`, written into the profile. `address`: what the identity stores as
// the server's address; the server's own when empty.
Result<Me> register_profile(testserver::TestServer& server, store::Store& store, unsigned one_time_keys = 50,
                            std::string address = {});

}  // namespace lumbrio::client::testing
