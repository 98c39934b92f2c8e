// The addresses a link preview never contacts: private, loopback,
// link-local, carrier-grade NAT, the unspecified and the broadcast address,
// and IPv4-mapped IPv6 forms of the refused IPv4 ones.
#pragma once

#include <boost/asio/ip/address.hpp>

namespace lumbrio::client::plans {

bool is_private_address(const boost::asio::ip::address& address) noexcept;

}  // namespace lumbrio::client::plans
