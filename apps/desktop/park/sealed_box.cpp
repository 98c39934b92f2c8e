// libsodium's XChaCha20-Poly1305 (IETF), the tag after the ciphertext.
#include "apps/desktop/park/sealed_box.h"

#include "apps/desktop/park/texts.h"

#include <sodium.h>

namespace lumbrio::park {
namespace {

// The nonce takes 24 bytes and the tag 16, so a box is 40 bytes longer than its JSON.
constexpr std::size_t NONCE_BYTES = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TAG_BYTES = crypto_aead_xchacha20poly1305_ietf_ABYTES;

const unsigned char* associated_data() { return reinterpret_cast<const unsigned char*>(BOX_ASSOCIATED_DATA.data()); }

}  // namespace

std::vector<std::uint8_t> seal_box(const SecretBytes& box_key, std::span<const std::uint8_t> bundle_json,
                                   Random& random) {
  std::vector<std::uint8_t> box(NONCE_BYTES + bundle_json.size() + TAG_BYTES);
  // The nonce must be new for each box, because reusing one under the same key breaks the cipher.
  random.fill(std::span(box).first(NONCE_BYTES));
  unsigned long long sealed = 0;
  // Only the first 32 bytes of the key are read here; the second half serves the proof and the
  // verifier.
  crypto_aead_xchacha20poly1305_ietf_encrypt(box.data() + NONCE_BYTES, &sealed, bundle_json.data(),
                                             bundle_json.size(), associated_data(), BOX_ASSOCIATED_DATA.size(),
                                             nullptr, box.data(), box_key.data());
  box.resize(NONCE_BYTES + sealed);
  return box;
}

Result<void> check_box_size(std::uint64_t size) {
  if (size > BOX_MAX_BYTES) return fail(BOX_TOO_LARGE_TEXT);
  return {};
}

Result<SecretBytes> open_box(const SecretBytes& box_key, std::span<const std::uint8_t> box) {
  if (box.size() < NONCE_BYTES) return fail(BOX_DAMAGED_TEXT);
  const auto ciphertext = box.subspan(NONCE_BYTES);
  // 24 to 39 bytes hold a nonce but no whole tag. Without this check the subtraction below would
  // wrap around to a huge size.
  if (ciphertext.size() < TAG_BYTES) return fail(BOX_NOT_OPENED_TEXT);
  SecretBytes plain(ciphertext.size() - TAG_BYTES);
  unsigned long long opened = 0;
  // The tag is checked over ciphertext and associated data, so a wrong key and changed bytes fail
  // alike and share one text.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &opened, nullptr, ciphertext.data(), ciphertext.size(),
                                                 associated_data(), BOX_ASSOCIATED_DATA.size(), box.data(),
                                                 box_key.data()) != 0) {
    return fail(BOX_NOT_OPENED_TEXT);
  }
  return plain;
}

}  // namespace lumbrio::park
