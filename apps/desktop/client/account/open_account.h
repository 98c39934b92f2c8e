// Opening a profile into a running account: the store (with any pending
// logout wipe or box install) and its one-time trust repair, then the
// identity, the Olm state, the device cache, the Client, the features wired
// into it, and its tasks.
#pragma once

#include "apps/desktop/client/account/account.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/credential_store.h"
#include "base/result.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace lumbrio::client {

// Runs on the caller's thread (it blocks). A failure anywhere ends the open
// with that error and leaves no Client behind. Starts the envelope and
// housekeeping tasks, and the connection task for a registered profile.
// `env.hooks`: the features' hooks. `make_handler`: the handler of incoming
// envelopes; none, or one that makes none: the program's own
// (`incoming::make_incoming_handler`).
Result<std::shared_ptr<Account>> open_account(ClientEnv env, const std::filesystem::path& folder,
                                              std::string_view profile, store::CredentialStore& credentials,
                                              MakeEnvelopeHandler make_handler = {});

}  // namespace lumbrio::client
