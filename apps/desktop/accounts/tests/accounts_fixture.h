// Accounts over real clients in a temporary root folder: profiles opened
// through the client's own open, registered ones without a server.
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "tests/support/client_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace lumbrio::accounts::testing {

class AccountsTest : public client::testing::ClientTest {
 protected:
  AccountsConfig config(bool fixed = false);
  // Opens the profiles in order; `registered` ones get an identity first.
  std::unique_ptr<Accounts> make(const std::vector<std::string>& profiles, const std::string& active,
                                 const std::vector<std::string>& registered = {}, bool fixed = false);
  // The accounts file as it lies in the root folder; "" when missing.
  std::string saved_file() const;
  std::vector<std::string> names(const Accounts& accounts) const;
  // The payloads of every "account-switched" event so far.
  std::vector<std::string> switches() const;
};

}  // namespace lumbrio::accounts::testing
