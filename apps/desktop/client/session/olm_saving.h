// Writing what a step of the Olm state changed: the account pickle under kv
// "account", a device's session list in its sessions row. The caller holds the
// `e2ee` lock and saves before it lets the state go. Reading the state back as
// the store holds it, at the account's open and after a failed batch.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/random.h"
#include "base/result.h"
#include "e2ee/account.h"
#include "e2ee/e2ee_state.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbrio::client {

class Client;

boost::asio::awaitable<Result<>> save_olm_account(Client& client, const e2ee::Account& account);

// Writes nothing when the state holds no entry for the device.
boost::asio::awaitable<Result<>> save_device_sessions(Client& client, const e2ee::E2eeState& state,
                                                      std::string_view identity_key);
// Several devices' rows in one trip to the blocking pool, in order; the first
// error leaves the later rows unwritten.
boost::asio::awaitable<Result<>> save_device_sessions(Client& client, const e2ee::E2eeState& state,
                                                      std::span<const std::string_view> identity_keys);

// Pickles of the state, made on the strand under the `e2ee` lock and written
// later on the blocking pool (inside the writer's transaction, say). Zeroed
// when dropped.
struct OlmPickles {
  std::vector<std::pair<std::string, std::string>> sessions;  // identity key, session list
  std::optional<std::string> account;

  OlmPickles() = default;
  OlmPickles(OlmPickles&&) = default;
  OlmPickles& operator=(OlmPickles&&) = default;
  ~OlmPickles();
};
// The devices' session lists (devices without an entry are left out) and,
// with `account`, the account.
OlmPickles pickle_olm_changes(const Client& client, const e2ee::E2eeState& state,
                              std::span<const std::string> identity_keys, bool account);
// Blocking; the first error leaves the later rows unwritten.
Result<> write_olm_pickles(store::Store& store, const OlmPickles& pickles);

// Blocking: the state from the account pickle and every stored session row.
Result<e2ee::E2eeState> restore_olm_state(store::Store& store, std::string_view account_pickle, Random& random);
// Blocking: the state the store holds; none without a stored account.
Result<std::optional<e2ee::E2eeState>> load_olm_state(store::Store& store, Random& random);

}  // namespace lumbrio::client
