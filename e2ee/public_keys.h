// Reading other devices' public keys from their base64 texts, and the strict
// Ed25519 check of a signature made by one of them.
#pragma once

#include "e2ee/e2ee_error.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumbrio::e2ee {

struct Curve25519Key {
  std::array<std::uint8_t, 32> bytes{};

  // Unpadded standard base64: the form libolm reads.
  std::string base64() const;
};

// A 43-character key text, or the same padded to 44; Key for anything else.
Result<Curve25519Key, E2eeError> parse_curve25519_key(std::string_view text);

// Key when `public_key` is not an Ed25519 point; BadSignature for every fault
// of the signature (not 64 bytes, non-canonical, small order, not matching).
Result<void, E2eeError> verify_signature(std::string_view public_key, std::span<const std::uint8_t> message,
                                         std::string_view signature);
Result<void, E2eeError> verify_signature(std::string_view public_key, std::string_view message,
                                         std::string_view signature);

}  // namespace lumbrio::e2ee
