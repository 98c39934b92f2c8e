// The sealed account box: a fresh 24-byte nonce, then the Bundle JSON under
// XChaCha20-Poly1305 with the first half of the box key and the associated
// data "lumbrio-park-v1". The box itself is not secret.
#pragma once

#include "base/random.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lumbrio::park {

inline constexpr std::uint64_t BOX_MAX_BYTES = 104'857'600;  // nonce and tag included
inline constexpr std::string_view BOX_ASSOCIATED_DATA = "lumbrio-park-v1";

// Sealing never fails; the size limit is checked apart (check_box_size).
std::vector<std::uint8_t> seal_box(const SecretBytes& box_key, std::span<const std::uint8_t> bundle_json,
                                   Random& random = system_random());

// "hesap kutusu çok büyük" above BOX_MAX_BYTES.
Result<void> check_box_size(std::uint64_t size);

// The Bundle JSON, or "hesap kutusu bozuk" (shorter than a nonce) or "hesap
// kutusu açılamadı (şifre yanlış ya da kutu bozuk)".
Result<SecretBytes> open_box(const SecretBytes& box_key, std::span<const std::uint8_t> box);

}  // namespace lumbrio::park
