// Logout with the account box: the active account is packed (database copy,
// master key, photos, sticker files and the attachments of the user's own
// conversation), sealed under a password typed now, uploaded and parked on
// the server; then the marker `cikis` makes the next start wipe it.
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/client/account/account.h"
#include "apps/desktop/park/park_env.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrio::park {

inline constexpr std::uint64_t BOX_SIDE_FILES_MAX = 62'914'560;
inline constexpr std::uint64_t BOX_SAVED_FILES_MAX = 89'128'960;
inline constexpr std::uint32_t BOX_SAVED_MESSAGES_SCANNED = 100'000;
inline constexpr std::string_view DB_COPY_FILE = "cikis-kopya.db";

// Nothing once the box is parked and the marker written; the caller then
// leaves the account list and restarts the program. The account must be
// registered and online. From the key's derivation to the park request it is
// frozen (`leaving` under `leave_lock`, the send lock, the Olm state while
// copied); a failure there unfreezes it and flushes its outbox. A marker that
// cannot be written leaves it frozen with the box parked.
boost::asio::awaitable<Result<void>> logout_with_box(client::Account& account, SecretBytes password,
                                                     const ParkEnv& env);

// After a logout: with other accounts open the profile leaves the list and
// the first of the rest becomes active; alone, the list is saved unchanged, so
// the same profile comes back empty.
void leave_account_list(accounts::Accounts& accounts, std::string_view profile);

}  // namespace lumbrio::park
