// Registration straight through the test server's own API.
#include "tests/support/registered_profile.h"

#include "apps/desktop/client/session/me_json.h"
#include "apps/desktop/store/kv.h"
#include "e2ee/e2ee_state.h"
#include "e2ee/one_time_keys.h"

namespace lumbrio::client::testing {

// Builds an identity, gives its public keys to the test server and saves the private side in a
// profile's store, so that a client can open it as already registered. register_profile runs the
// steps in order: create, register, write. The account is pickled under the store's own key, so it
// belongs to that store; if the first write fails, the second is not tried.
Result<void> write_identity(store::Store& store, const Me& me, const e2ee::Account& account) {
  if (auto put = store::kv_put(store, store::kv_keys::ME, me); !put) return put;
  return store::kv_set_account(store, e2ee::pickle_account(account, store.pickle_key().bytes()));
}

testserver::DeviceInfo register_device(testserver::TestServer& server, e2ee::Account& account,
                                       unsigned one_time_keys) {
  auto batch = e2ee::generate_one_time_keys(account, one_time_keys, true);
  std::vector<testserver::SignedKey> keys;
  for (const auto& k : batch.keys) keys.push_back({k.key_id, k.key, k.signature});
  std::optional<testserver::SignedKey> fallback;
  if (batch.fallback_key)
    fallback = testserver::SignedKey{batch.fallback_key->key_id, batch.fallback_key->key,
                                     batch.fallback_key->signature};
  auto device = server.register_device(account.identity_key(), account.signing_key(), keys, fallback);
  // Changes the account, so a caller that stores it must pickle it after this call.
  account.mark_keys_published();
  return device;
}

Result<Me> register_profile(testserver::TestServer& server, store::Store& store, unsigned one_time_keys,
                            std::string address) {
  auto account = e2ee::Account::create();
  const auto device = register_device(server, account, one_time_keys);
  Me me{device.user_id, device.device_id, address.empty() ? server.address() : std::move(address)};
  // Written last, so the pickle contains the one-time keys the server now hands out. If this
  // fails, the device stays registered at the server.
  if (auto written = write_identity(store, me, account); !written) return written.error();
  return me;
}

}  // namespace lumbrio::client::testing
