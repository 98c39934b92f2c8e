// The shared fixture of the account box tests: accounts against one running
// test server, the credential store of the client fixture, a cheap key.
#pragma once

#include "apps/desktop/client/session/me.h"
#include "apps/desktop/park/box_key.h"
#include "apps/desktop/park/bundle.h"
#include "apps/desktop/park/park_env.h"
#include "apps/desktop/store/chat_message.h"
#include "tests/support/client_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumbrio::park::testing {

// Argon2's smallest work: tests need the rules, not the cost.
inline constexpr BoxKeyCost TEST_COST{.memory_kib = 8, .passes = 1};
inline constexpr std::string_view PASSWORD = "doğru parola";

class ParkTest : public client::testing::ClientTest {
 protected:
  ParkTest();

  // A registered profile's client, online.
  std::shared_ptr<client::Client> online(const std::string& profile, client::Me* me = nullptr);
  // After the sessions of `clients` were lost: the back-off's first second passes.
  void reconnect(std::size_t clients = 1);
  // The profile's database master key as the credential store holds it.
  std::string stored_key(const std::string& profile) const;
  // The box the user parked, opened with the password.
  Result<Bundle> parked_bundle(const std::string& user_id, std::string_view password = PASSWORD);
  // A message of `conv` stored with a local attachment file holding `bytes`.
  store::ChatMessage store_file_message(client::Client& client, std::string conv, std::string id,
                                        std::string_view bytes);
  // Writes a file into the profile's files folder.
  void put_file(const std::string& profile, const std::string& name, std::string_view bytes);

  testserver::TestServer server_;
  ParkEnv env_{&credentials_, TEST_COST};
  std::size_t sessions_ = 0;
};

std::string file_text(const std::filesystem::path& file);

}  // namespace lumbrio::park::testing
