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

e2ee::PickleKey pickle_key(const Client& client) { return client.store->pickle_key().bytes(); }

}  // namespace

asio::awaitable<Result<>> save_olm_account(Client& client, const e2ee::Account& account) {
  std::string pickle = e2ee::pickle_account(account, pickle_key(client));
  auto saved = co_await net::run_blocking(client.blocking,
                                          [&] { return store::kv_set_account(*client.store, pickle); });
  wipe(pickle);
  co_return saved;
}

asio::awaitable<Result<>> save_device_sessions(Client& client, const e2ee::E2eeState& state,
                                               std::string_view identity_key) {
  auto blob = e2ee::pickle_sessions(state, identity_key, pickle_key(client));
  if (!blob) co_return Result<>{};
  auto saved = co_await net::run_blocking(
      client.blocking, [&] { return store::save_sessions(*client.store, identity_key, *blob); });
  wipe(*blob);
  co_return saved;
}

asio::awaitable<Result<>> save_device_sessions(Client& client, const e2ee::E2eeState& state,
                                               std::span<const std::string_view> identity_keys) {
  std::vector<std::pair<std::string_view, std::string>> rows;
  rows.reserve(identity_keys.size());
  for (auto key : identity_keys) {
    if (auto blob = e2ee::pickle_sessions(state, key, pickle_key(client))) rows.emplace_back(key, std::move(*blob));
  }
  auto saved = co_await net::run_blocking(client.blocking, [&]() -> Result<> {
    for (const auto& [key, blob] : rows) {
      if (auto row = store::save_sessions(*client.store, key, blob); !row) return row;
    }
    return {};
  });
  for (auto& row : rows) wipe(row.second);
  co_return saved;
}

}  // namespace lumbrio::client
