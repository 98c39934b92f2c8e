// New message ids.
#include "apps/desktop/client/messaging/message_id.h"

#include "base/hex.h"

#include <array>
#include <cstdint>

namespace lumbrio::client::messaging {

std::string new_message_id(Random& random) {
  std::array<std::uint8_t, 16> bytes{};
  // The random fill must precede the two masks, which keep the remaining bits: 0xab in byte 6
  // becomes 0x4b, 0xff in byte 8 becomes 0xbf.
  random.fill(bytes);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return to_hex(bytes);
}

}  // namespace lumbrio::client::messaging
