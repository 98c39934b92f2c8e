// Ed25519 and base64 through libsodium.
#include "tests/server/signatures.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <vector>

namespace lumbrio::testserver {
namespace {

// Turns keys and signatures between base64 text and raw bytes, builds the exact messages a device
// signs, and checks signatures over them. Incoming text passes through one strict decoder that
// demands an exact byte count, so libsodium never sees a short key or signature.
std::optional<std::vector<unsigned char>> decode(std::string_view text, std::size_t size) {
  std::vector<unsigned char> bytes(size);
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, libsodium stops at a foreign character without failing, hence the
  // test that it reached the end. A 32-byte key is 43 characters, or 44 with its "=", which is
  // skipped.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), "=", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      end != text.data() + text.size() || length != size) {
    return std::nullopt;
  }
  return bytes;
}

std::string encode(const std::vector<unsigned char>& bytes) {
  // The macro counts the terminating NUL: 64 bytes give 87, cut to 86 below.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace

std::string registration_text(std::string_view identity_key, std::string_view signing_key) {
  return "kelvarossa-register-v1\n" + std::string(identity_key) + "\n" + std::string(signing_key);
}

// The leading label differs from the registration one, so a signature over one text cannot pass
// for the other.
std::string login_text(std::string_view nonce, std::string_view device_id) {
  return "kelvarossa-auth-v1\n" + std::string(nonce) + "\n" + std::string(device_id);
}

bool signature_valid(std::string_view signing_key, std::string_view message, std::string_view signature) {
  const auto key = decode(signing_key, crypto_sign_PUBLICKEYBYTES);
  const auto sig = decode(signature, crypto_sign_BYTES);
  if (!key || !sig) return false;
  return crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key->data()) == 0;
}

std::string corrupted_signature(std::string_view signature) {
  auto sig = decode(signature, crypto_sign_BYTES);
  if (!sig) return std::string(signature) + "A";
  (*sig)[0] ^= 0x01;
  return encode(*sig);
}

}  // namespace lumbrio::testserver
