// The active account as the accounts state picks it.
#include "apps/desktop/main/bridge/account_state.h"

#include "apps/desktop/accounts/texts.h"

namespace lumbrio::bridge {

Result<accounts::AccountPtr> ManagedAccounts::active() {
  // The list is never empty; should it ever be, no account can be found.
  auto account = list_.accounts->active();
  if (!account) return fail(accounts::texts::NOT_FOUND);
  return account;
}

}  // namespace lumbrio::bridge
