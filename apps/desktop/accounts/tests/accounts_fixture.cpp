// The shared fixture of the accounts and setup tests.
#include "apps/desktop/accounts/tests/accounts_fixture.h"

#include "apps/desktop/accounts/saved_accounts.h"
#include "apps/desktop/client/account/open_account.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumbrio::accounts::testing {

// Builds accounts states over real clients and reads back what the tests compare: the file, the
// names and the switch events. config() ties a state to the fixture's event sink, root folder and
// clock, and make() opens profiles through the same open function that account_add uses, so both
// kinds of client are kept by the fixture. That function captures the fixture and must not outlive
// it.
AccountsConfig AccountsTest::config(bool fixed) {
  return AccountsConfig{
      .app_handle = events_,
      .root = root_.path(),
      .prefix = "",
      .fixed = fixed,
      // Kept with the fixture's own accounts, which it stops at its end.
      .open = [this](const std::filesystem::path& folder, std::string_view profile) {
        auto opened = client::open_account(env(), folder, profile, credentials_);
        if (opened) keep(*opened);
        return opened;
      },
      .clock = clock_,
  };
}

std::unique_ptr<Accounts> AccountsTest::make(const std::vector<std::string>& profiles, const std::string& active,
                                             const std::vector<std::string>& registered, bool fixed) {
  std::vector<AccountPtr> clients;
  const auto open = config().open;
  for (const auto& p : profiles) {
    // The identity has to be there before the profile is opened, so that the client starts out
    // registered.
    if (std::find(registered.begin(), registered.end(), p) != registered.end()) register_offline(p);
    auto opened = open(folder(p), p);
    if (!opened) throw std::runtime_error("open failed: " + opened.error().text());
    clients.push_back(std::move(*opened));
  }
  // Building the state neither saves nor emits; the first event comes from a call the test makes.
  return std::make_unique<Accounts>(config(fixed), std::move(clients), active);
}

std::string AccountsTest::saved_file() const {
  std::ifstream in(root_.path() / ACCOUNTS_FILE, std::ios::binary);
  // A stream that failed to open yields no characters, which gives the empty string for a missing
  // file.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> AccountsTest::names(const Accounts& accounts) const {
  std::vector<std::string> out;
  for (const auto& c : accounts.clients()) out.push_back(c->client->profile);
  return out;
}

std::vector<std::string> AccountsTest::switches() const {
  std::vector<std::string> out;
  for (const auto& e : events_->log.entries()) {
    // Payloads stay JSON text: a switch to b is listed as "b" with its quotes.
    if (e.name == ACCOUNT_SWITCHED_EVENT) out.push_back(e.payload.value_or(""));
  }
  return out;
}

}  // namespace lumbrio::accounts::testing
