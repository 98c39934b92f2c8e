// Keeps the server's pool of this device's one-time keys filled: whenever it
// reports 25 or fewer, new signed keys bring it back to 50. One top-up at a
// time per account; the keys count as published only once the server took them.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>

namespace lumbrio::client {

class Devices;

// `remaining`: the server's count of this device's keys. Failures are logged.
boost::asio::awaitable<void> upload_keys(Devices& devices, std::uint32_t remaining);

}  // namespace lumbrio::client
