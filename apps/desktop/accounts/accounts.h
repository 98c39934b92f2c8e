// The accounts state: one open Client per profile in list order, the active
// profile's name, and the accounts file that records both. Two locks guard
// it: the client list and the active name; both are held only while a save
// collects what it writes (the list first), and neither is held across a call
// into a client or a wait. A third lock lets one save write at a time.
#pragma once

#include "apps/desktop/client/account/account.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/net/clock.h"
#include "base/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::accounts {

// One open account: its Client and the state of its features.
using AccountPtr = std::shared_ptr<client::Account>;

// Opens the profile in that folder into a running account; blocks.
using OpenAccount = std::function<Result<AccountPtr>(const std::filesystem::path& folder, std::string_view profile)>;

inline constexpr std::string_view ACCOUNT_SWITCHED_EVENT = "account-switched";

struct AccountsConfig {
  std::shared_ptr<client::EventSink> app_handle;
  std::filesystem::path root;
  std::string prefix;  // "t-" or empty
  bool fixed = false;  // pinned to one profile: no saving, switching or adding
  OpenAccount open;
  std::shared_ptr<net::Clock> clock = net::system_clock();
};

class Accounts {
 public:
  // `clients` is never empty.
  Accounts(AccountsConfig config, std::vector<AccountPtr> clients, std::string active);
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  const AccountsConfig& config() const noexcept { return config_; }

  std::vector<AccountPtr> clients() const;
  std::string active_name() const;
  // The active profile's account, or the first when none has its name.
  AccountPtr active() const;

  // Writes the accounts file from the state at the time of the write; a
  // failure is logged and otherwise ignored. Nothing in fixed mode.
  void save();

  // Makes the profile active, tells every client whether it is, saves and
  // emits "account-switched"; also when it already was active.
  Result<void> switch_to(std::string_view profile);

  void append(AccountPtr client);
  // Every client of that profile leaves the list and stops, the others keep their order.
  void remove(std::string_view profile);

 private:
  AccountsConfig config_;
  mutable std::mutex clients_lock_;
  std::vector<AccountPtr> clients_;
  mutable std::mutex active_lock_;
  std::string active_;
  std::mutex save_lock_;
};

// Stores the flag; a client going to the background also tells its server
// that the user is not active there (the answer does not matter).
void set_client_active(const std::shared_ptr<client::Client>& client, bool active);

}  // namespace lumbrio::accounts
