// Pickles are made on the account's strand (they are quick); the SQL runs on
// the blocking pool.
#include "apps/desktop/client/session/olm_saving.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/sessions.h"

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

// Moves Olm state between memory and the store as pickles made under the store's pickle key. The
// saving coroutines pickle first and then hand the finished strings to the blocking pool, so the
// work there reads the pickles and not the live state. A writer with its own blocking step splits
// this in two: pickle_olm_changes, then write_olm_pickles. Loading runs the other way:
// load_olm_state fetches the account pickle, and restore_olm_state joins it with the session rows.
e2ee::PickleKey pickle_key(const Client& client) { return client.store->pickle_key().bytes(); }

}  // namespace

asio::awaitable<Result<>> save_olm_account(Client& client, const e2ee::Account& account) {
  std::string pickle = e2ee::pickle_account(account, pickle_key(client));
  // The lambda borrows `pickle` from this coroutine's frame, so the string must stay untouched
  // until the await returns; the wipe then follows whether the write succeeded or failed.
  auto saved = co_await net::run_blocking(client.blocking,
                                          [&] { return store::kv_set_account(*client.store, pickle); });
  wipe(pickle);
  co_return saved;
}

asio::awaitable<Result<>> save_device_sessions(Client& client, const e2ee::E2eeState& state,
                                               std::string_view identity_key) {
  // The one-element span points at this frame's own parameter, so the call is awaited here to keep
  // that parameter alive until the rows are written.
  co_return co_await save_device_sessions(client, state, std::span<const std::string_view>(&identity_key, 1));
}

asio::awaitable<Result<>> save_device_sessions(Client& client, const e2ee::E2eeState& state,
                                               std::span<const std::string_view> identity_keys) {
  OlmPickles pickles;
  for (auto key : identity_keys) {
    if (auto blob = e2ee::pickle_sessions(state, key, pickle_key(client)))
      pickles.sessions.emplace_back(std::string(key), std::move(*blob));
  }
  if (pickles.sessions.empty()) co_return Result<>{};
  co_return co_await net::run_blocking(client.blocking, [&] { return write_olm_pickles(*client.store, pickles); });
}

OlmPickles::~OlmPickles() {
  for (auto& row : sessions) wipe(row.second);
  if (account) wipe(*account);
}

OlmPickles pickle_olm_changes(const Client& client, const e2ee::E2eeState& state,
                              std::span<const std::string> identity_keys, bool account) {
  OlmPickles pickles;
  for (const auto& key : identity_keys) {
    if (auto blob = e2ee::pickle_sessions(state, key, pickle_key(client)))
      pickles.sessions.emplace_back(key, std::move(*blob));
  }
  if (account) pickles.account = e2ee::pickle_account(state.olm_account(), pickle_key(client));
  return pickles;
}

Result<> write_olm_pickles(store::Store& store, const OlmPickles& pickles) {
  for (const auto& [key, blob] : pickles.sessions) {
    // With three rows and a failure at the second, the first has been saved, and neither the third
    // nor the account is tried.
    if (auto row = store::save_sessions(store, key, blob); !row) return row;
  }
  if (pickles.account) return store::kv_set_account(store, *pickles.account);
  return {};
}

Result<e2ee::E2eeState> restore_olm_state(store::Store& store, std::string_view account_pickle, Random& random) {
  auto rows = store::load_sessions(store);
  if (!rows) return rows.error();
  std::vector<e2ee::SessionRow> pairs;
  pairs.reserve(rows->size());
  for (auto& row : *rows) pairs.emplace_back(std::move(row.identity_key), std::move(row.blob));
  auto state = e2ee::restore_e2ee_state(account_pickle, std::move(pairs), store.pickle_key().bytes(), random);
  if (!state) return Error(state.error());
  return std::move(*state);
}

Result<std::optional<e2ee::E2eeState>> load_olm_state(store::Store& store, Random& random) {
  auto pickle = store::kv_get_string(store, store::kv_keys::ACCOUNT);
  if (!pickle) return pickle.error();
  if (!*pickle) return std::optional<e2ee::E2eeState>();
  auto state = restore_olm_state(store, **pickle, random);
  // Wiped ahead of the error check, so a failed restore clears the pickle too.
  wipe(**pickle);
  if (!state) return state.error();
  return std::optional<e2ee::E2eeState>(std::move(*state));
}

}  // namespace lumbrio::client
