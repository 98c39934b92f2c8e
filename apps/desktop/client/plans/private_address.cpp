/*
 * Decides whether an address is refused by comparing it with a fixed table of IPv4 blocks and a
 * few IPv6 prefixes. is_private_address picks the family, and an IPv4-mapped IPv6 address is
 * unwrapped and sent through the IPv4 table, so both writings of one host get the same answer.
 */
#include "apps/desktop/client/plans/private_address.h"

#include <array>
#include <cstdint>

namespace lumbrio::client::plans {

namespace {

struct Block {
  std::uint32_t base;
  int prefix;
};

constexpr std::uint32_t ip4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

constexpr std::array<Block, 8> REFUSED_V4 = {{
    {ip4(0, 0, 0, 0), 32},
    {ip4(255, 255, 255, 255), 32},
    {ip4(10, 0, 0, 0), 8},
    {ip4(127, 0, 0, 0), 8},
    {ip4(169, 254, 0, 0), 16},
    {ip4(172, 16, 0, 0), 12},
    {ip4(192, 168, 0, 0), 16},
    {ip4(100, 64, 0, 0), 10},
}};

bool refused_v4(std::uint32_t a) {
  for (const auto& block : REFUSED_V4) {
    const std::uint32_t mask = block.prefix == 32 ? ~0u : ~(~0u >> block.prefix);
    if ((a & mask) == block.base) return true;
  }
  return false;
}

bool refused_v6(const boost::asio::ip::address_v6& v6) {
  if (v6.is_v4_mapped()) return refused_v4(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_uint());
  const auto bytes = v6.to_bytes();
  if (v6.is_unspecified() || v6.is_loopback()) return true;
  if ((bytes[0] & 0xFE) == 0xFC) return true;                       // fc00::/7
  if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) return true;  // fe80::/10
  return false;
}

}  // namespace

bool is_private_address(const boost::asio::ip::address& address) noexcept {
  if (address.is_v4()) return refused_v4(address.to_v4().to_uint());
  return refused_v6(address.to_v6());
}

}  // namespace lumbrio::client::plans
