// The bodies of the account commands the bridge registers: listing,
// switching, adding and discarding local accounts. They run on the
// dispatcher's thread and may block (account_add opens a profile).
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace lumbrio::accounts {

inline constexpr std::string_view LOGOUT_MARKER_CONTENT = "1";

// A JSON array of account summaries in list order.
std::string accounts_list(const Accounts& accounts);

Result<void> account_switch(Accounts& accounts, std::string_view profile);

// The profile name that is now active.
Result<std::string> account_add(Accounts& accounts);

// Only an unregistered account that is not the only one; its folder goes at
// the next start.
Result<void> account_discard(Accounts& accounts, std::string_view profile);

// Takes the profile's clients off the list and makes the first remaining
// profile active; shared by discarding and logging out.
Result<void> remove_account(Accounts& accounts, std::string_view profile);

}  // namespace lumbrio::accounts
