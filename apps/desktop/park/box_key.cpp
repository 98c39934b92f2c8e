// Argon2id (version 0x13, one lane) writes the key straight into a buffer
// that zeroes itself; libargon2 frees its work area before it returns.
#include "apps/desktop/park/box_key.h"

#include "apps/desktop/park/texts.h"
#include "apps/desktop/store/base64.h"
#include "base/hex.h"
#include "base/text.h"

#include <argon2.h>
#include <fmt/format.h>
#include <sodium.h>

#include <array>

namespace lumbrio::park {
namespace {

// The view runs from byte 32 to the end, 32 bytes of a 64-byte key. It points into `box_key`,
// which must outlive it and hold at least 32 bytes.
std::span<const std::uint8_t> proof_half(const SecretBytes& box_key) {
  return box_key.span().subspan(BOX_CIPHER_KEY_BYTES);
}

}  // namespace

Result<SecretBytes> derive_box_key(std::string_view password, std::span<const std::uint8_t> salt,
                                   const BoxKeyCost& cost) {
  // The limit counts characters, not bytes: "şifre12" takes 8 bytes in UTF-8 but has 7 characters
  // and is refused.
  if (char_count(password) < PASSWORD_MIN_CHARS) {
    return fail(fmt::format(fmt::runtime(PASSWORD_TOO_SHORT_TEXT), PASSWORD_MIN_CHARS));
  }
  SecretBytes key(BOX_KEY_BYTES);
  // Passes come before memory; both are 32-bit integers, so swapping them would compile and derive
  // another key.
  const int done = argon2id_hash_raw(cost.passes, cost.memory_kib, 1, password.data(), password.size(), salt.data(),
                                     salt.size(), key.data(), key.size());
  if (done != ARGON2_OK) return fail(fmt::format(fmt::runtime(KEY_FAILED_TEXT), argon2_error_message(done)));
  return key;
}

std::string box_verifier(const SecretBytes& box_key) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  const auto proof = proof_half(box_key);
  crypto_hash_sha256(digest.data(), proof.data(), proof.size());
  return to_hex(digest);
}

std::string box_proof(const SecretBytes& box_key) {
  // The 32 bytes give 44 characters with padding. The string copies them while the temporary
  // encoding still exists.
  return std::string(store::encode_base64(proof_half(box_key)).view());
}

}  // namespace lumbrio::park
