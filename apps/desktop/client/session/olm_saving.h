// Writing what a step of the Olm state changed: the account pickle under kv
// "account", a device's session list in its sessions row. The caller holds the
// `e2ee` lock and saves before it lets the state go.
#pragma once

#include "base/result.h"
#include "e2ee/account.h"
#include "e2ee/e2ee_state.h"

#include <boost/asio/awaitable.hpp>

#include <span>
#include <string_view>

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

}  // namespace lumbrio::client
