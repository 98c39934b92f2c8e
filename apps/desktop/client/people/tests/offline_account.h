// An opened account with an identity whose server is never reached: enough
// for the logic over its store and identity. Records are written straight
// into its store.
#pragma once

#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "tests/support/client_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace lumbrio::client::testing {

class OfflineAccountTest : public ClientTest {
 protected:
  // Without an identity the account never connects, so no connection event
  // comes between those a test checks.
  explicit OfflineAccountTest(bool with_identity = true)
      : me_(with_identity ? register_offline("a") : Me{}), client_(open("a")) {}

  store::Store& store() { return *client_->store; }
  void save(const store::Contact& contact) { ASSERT_TRUE(store::save_contact(store(), contact)); }
  void save(const store::ChatMessage& message) { ASSERT_TRUE(store::insert_message(store(), message)); }
  const std::string& me() const { return me_.user_id; }

  Me me_;
  std::shared_ptr<Client> client_;
};

}  // namespace lumbrio::client::testing
