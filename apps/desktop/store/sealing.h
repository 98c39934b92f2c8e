// Sub-key derivation, record sealing (XChaCha20-Poly1305, nonce first, the
// record's place as associated data) and keyed record tags.
#pragma once

#include "base/random.h"
#include "apps/desktop/store/secret.h"
#include "base/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

inline constexpr std::string_view LOCAL_KDF_PREFIX = "kelvarossa-local-v1:";
inline constexpr std::size_t SEAL_NONCE_BYTES = 24;
inline constexpr std::size_t SEAL_OVERHEAD = 40;  // nonce + Poly1305 tag

inline constexpr std::string_view SUBKEY_DATA = "data";
inline constexpr std::string_view SUBKEY_TAG = "tag";
inline constexpr std::string_view SUBKEY_PICKLE = "pickle";

// SHA-256 of prefix || label || master key.
SecretKey derive_subkey(const SecretKey& master, std::string_view label);

// First 16 bytes of HMAC-SHA-256(tag key, name) as 32 lower-case hex digits.
std::string record_tag(const SecretKey& tag_key, std::string_view name);

// Nonce || ciphertext || tag; exactly SEAL_OVERHEAD bytes longer than the plaintext.
std::vector<std::uint8_t> seal_record(const SecretKey& data_key, std::string_view associated_data,
                                      std::span<const std::uint8_t> plaintext,
                                      Random& random = system_random());

// Fails with "bozuk kayıt" below the nonce length, "yerel kayıt çözülemedi" when
// the value does not authenticate under this key and associated data.
Result<SecretBytes> open_record(const SecretKey& data_key, std::string_view associated_data,
                                std::span<const std::uint8_t> sealed);

}  // namespace lumbrio::store
