/*
 * Makes group identifiers by writing random bytes as hex, two digits a byte: 4 bytes give 8
 * digits, 16 give 32.
 */
#include "apps/desktop/client/groups/group_ids.h"

#include "base/hex.h"

#include <array>
#include <cstdint>

namespace lumbrio::client::groups {
namespace {

// Hex of whole bytes keeps its leading zeros.
template <std::size_t N>
std::string random_hex(Random& random) {
  std::array<std::uint8_t, N> bytes{};
  random.fill(bytes);
  return to_hex(bytes);
}

}  // namespace

// With its prefix the id is 34 characters long.
std::string new_group_id(Random& random) { return "g_" + random_hex<16>(random); }
std::string new_channel_id(Random& random) { return random_hex<4>(random); }
std::string new_invite_token(Random& random) { return random_hex<16>(random); }

}  // namespace lumbrio::client::groups
