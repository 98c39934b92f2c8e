// The setup step up to the accounts state: the root folder and prefix, the
// cleaned account list, the wipe of logged-out folders that are no longer
// listed, one open Client per account, and the saved list.
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/main/startup_options.h"
#include "apps/desktop/store/credential_store.h"
#include "apps/desktop/update/update_state.h"
#include "base/result.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumbrio::desktop {

inline constexpr std::string_view TEST_PROFILE_PREFIX = "t-";

struct SetupEnv {
  std::shared_ptr<client::EventSink> app_handle;
  accounts::OpenAccount open;
  store::CredentialStore& credentials;
  // The roaming application-data folder, or why it is unknown.
  Result<std::filesystem::path> app_data;
  std::shared_ptr<net::Clock> clock = net::system_clock();
};

struct SetupResult {
  std::shared_ptr<accounts::Accounts> accounts;
  accounts::AccountPtr active;
};

// Valid names only, each once, in order; outside fixed mode only those with
// the prefix; never empty.
std::vector<std::string> clean_profile_list(const std::vector<std::string>& raw, std::string_view prefix, bool fixed);

// Wipes and removes every folder of the root that holds the logout marker and
// is not listed. Only folders whose names are profile names with the prefix
// count: the root may be any folder the user named. Failures are skipped.
void wipe_unlisted_logged_out(const std::filesystem::path& root, const std::vector<std::string>& listed,
                              std::string_view prefix, store::CredentialStore& credentials);

// The first profile that cannot be opened ends the setup with its error.
Result<SetupResult> setup_accounts(const StartupOptions& options, SetupEnv env);

// What the self-update runs on and reports to.
struct UpdateSetup {
  std::shared_ptr<client::EventSink> app_handle;
  std::shared_ptr<update::Desktop> desktop;
  boost::asio::any_io_executor runtime;
  boost::asio::thread_pool& blocking;
};

// The setup's update step: the update state as every start begins it
// ("idle", the running version, the release key) and the update task started
// over the accounts; the state is then the managed one.
std::shared_ptr<update::UpdateState> start_updates(UpdateSetup setup,
                                                   const std::shared_ptr<accounts::Accounts>& accounts);

}  // namespace lumbrio::desktop
