// What the dispatcher needs of the accounts state: the active account (its
// client and feature states, or the text that says why there is none), and
// for the commands that list and change accounts, the accounts themselves.
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/client/session/client.h"
#include "base/result.h"

#include <boost/asio/thread_pool.hpp>

#include <memory>

namespace lumbrio::bridge {

// The accounts and the pool their blocking work (stores, the accounts file,
// opening a profile) runs on.
struct AccountList {
  std::shared_ptr<accounts::Accounts> accounts;
  boost::asio::thread_pool& blocking;
};

class AccountState {
 public:
  virtual ~AccountState() = default;
  virtual Result<accounts::AccountPtr> active() = 0;
  // None where the state only lends an active client: the commands bound to
  // the accounts themselves then find their state not managed.
  virtual const AccountList* list() const noexcept = 0;
};

// The program's state: the accounts that setup opened.
class ManagedAccounts final : public AccountState {
 public:
  explicit ManagedAccounts(AccountList list) : list_(std::move(list)) {}

  Result<accounts::AccountPtr> active() override;
  const AccountList* list() const noexcept override { return &list_; }

 private:
  const AccountList list_;
};

}  // namespace lumbrio::bridge
