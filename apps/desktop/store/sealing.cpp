// The cryptographic layer every table of the store goes through.
#include "apps/desktop/store/sealing.h"

#include "apps/desktop/store/store_log.h"
#include "base/hex.h"
#include "base/sodium_ready.h"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace lumbrio::store {

// Hashes a master key with a label into sub-keys, turns names into keyed tags, and seals and opens
// records with an authenticated cipher. Sealing puts a new nonce at the front of its output and
// opening reads it from there, so a reader needs only the key and the same associated data. A
// change to the prefix, a label or the order of hashing gives other keys, and records sealed under
// the earlier ones no longer open.
SecretKey derive_subkey(const SecretKey& master, std::string_view label) {
  ensure_sodium();
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, as_bytes(LOCAL_KDF_PREFIX).data(), LOCAL_KDF_PREFIX.size());
  crypto_hash_sha256_update(&state, as_bytes(label).data(), label.size());
  crypto_hash_sha256_update(&state, master.data(), master.size());
  SecretKey out;
  crypto_hash_sha256_final(&state, out.data());
  sodium_memzero(&state, sizeof state);
  return out;
}

// The same key and name give the same tag each time, so a row can be looked up by tag without its
// name being stored in clear.
std::string record_tag(const SecretKey& tag_key, std::string_view name) {
  ensure_sodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, tag_key.data(), tag_key.size());
  crypto_auth_hmacsha256_update(&state, as_bytes(name).data(), name.size());
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac;
  crypto_auth_hmacsha256_final(&state, mac.data());
  sodium_memzero(&state, sizeof state);
  return to_hex(std::span(mac).first(16));
}

std::vector<std::uint8_t> seal_record(const SecretKey& data_key, std::string_view associated_data,
                                      std::span<const std::uint8_t> plaintext, Random& random) {
  ensure_sodium();
  std::vector<std::uint8_t> out(SEAL_NONCE_BYTES + plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  // The nonce must be in place before the cipher call, which reads it from the start of this same
  // buffer; a nonce repeated under one key would break the encryption.
  random.fill(std::span(out).first(SEAL_NONCE_BYTES));
  unsigned long long written = 0;
  const auto ad = as_bytes(associated_data);
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + SEAL_NONCE_BYTES, &written, plaintext.data(),
                                                 plaintext.size(), ad.data(), ad.size(), nullptr, out.data(),
                                                 data_key.data()) != 0) {
    // Only an impossible plaintext length makes the cipher refuse; nothing can go on.
    log().critical("şifreleme başarısız olamaz");
    std::abort();
  }
  return out;
}

Result<SecretBytes> open_record(const SecretKey& data_key, std::string_view associated_data,
                                std::span<const std::uint8_t> sealed) {
  if (sealed.size() < SEAL_NONCE_BYTES) return fail("bozuk kayıt");
  if (sealed.size() < SEAL_OVERHEAD) return fail("yerel kayıt çözülemedi");
  ensure_sodium();
  // The two size checks keep this subtraction from wrapping: 39 bytes are refused, 40 give an
  // empty plaintext and 45 give 5 bytes.
  SecretBytes plain(sealed.size() - SEAL_OVERHEAD);
  unsigned long long written = 0;
  const auto ad = as_bytes(associated_data);
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &written, nullptr, sealed.data() + SEAL_NONCE_BYTES,
                                                 sealed.size() - SEAL_NONCE_BYTES, ad.data(), ad.size(),
                                                 sealed.data(), data_key.data()) != 0) {
    return fail("yerel kayıt çözülemedi");
  }
  return plain;
}

}  // namespace lumbrio::store
