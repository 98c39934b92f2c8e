// Opening a profile into a running account: the store (with any pending
// logout wipe or box install), then the identity, the Olm state, the device
// cache and the one-time trust repair, the Client, and its tasks.
#pragma once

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
Result<std::shared_ptr<Client>> open_store(ClientEnv env, const std::filesystem::path& folder,
                                           std::string_view profile, store::CredentialStore& credentials);

}  // namespace lumbrio::client
