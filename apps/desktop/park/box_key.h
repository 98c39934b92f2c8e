// The 64-byte key of an account box, derived from the password the user
// types and a random salt with Argon2id: bytes 0..31 seal the box, bytes
// 32..63 prove the password to the server, which keeps only their SHA-256.
#pragma once

#include "base/result.h"
#include "base/secret_bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumbrio::park {

inline constexpr std::size_t BOX_KEY_BYTES = 64;
inline constexpr std::size_t BOX_CIPHER_KEY_BYTES = 32;
inline constexpr std::size_t BOX_SALT_BYTES = 16;
inline constexpr std::size_t PASSWORD_MIN_CHARS = 8;

// Argon2id's work: the product's is 64 MiB and 3 passes. Only tests lower it,
// since a box is opened with the cost it was sealed with.
struct BoxKeyCost {
  std::uint32_t memory_kib = 65'536;
  std::uint32_t passes = 3;
};

// Blocking (the whole work area is used): call it on the blocking pool.
// Fails with "şifre en az 8 karakter olmalı" for fewer than 8 code points
// and "anahtar türetilemedi: {}" with Argon2's description (a salt shorter
// than 8 bytes, for one). The password is taken exactly as typed.
Result<SecretBytes> derive_box_key(std::string_view password, std::span<const std::uint8_t> salt,
                                   const BoxKeyCost& cost = {});

// 64 lower-case hex digits of SHA-256 over the proof half: what the server keeps.
std::string box_verifier(const SecretBytes& box_key);

// Padded standard base64 of the proof half: what a login sends.
std::string box_proof(const SecretBytes& box_key);

}  // namespace lumbrio::park
