// Login with a parked account box: over a connection of its own, the box of
// a user name or id is fetched with the password's proof, opened, checked
// and left in the active, still unregistered profile for the install at the
// next start (`giris.json`). Nothing on this computer changes before that.
#pragma once

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/park/park_env.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::park {

// Nothing once the box waits for its install; the caller then restarts the
// program. The box's master key goes to the profile's credential entry, not
// into the file.
boost::asio::awaitable<Result<void>> login_with_box(client::Client& client, std::string query, SecretBytes password,
                                                    std::string server_url, const ParkEnv& env);

}  // namespace lumbrio::park
