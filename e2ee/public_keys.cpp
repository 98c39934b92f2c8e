// Key texts are checked for length first, then decoded strictly, so a bad
// key is refused before it reaches libolm or libsodium.
#include "e2ee/public_keys.h"

#include "e2ee/base64.h"
#include "base/sodium_ready.h"

#include <sodium.h>

#include <algorithm>

namespace lumbrio::e2ee {
namespace {

// Both key kinds are 32 bytes: 43 base64 characters, 44 with padding.
Result<std::array<std::uint8_t, 32>, E2eeError> decode_key_bytes(std::string_view text) {
  if (text.size() != 43 && text.size() != 44) {
    return E2eeError::key("uzunluk " + std::to_string(text.size()) + " (43 ya da 44 karakter olmalı)");
  }
  const auto bytes = base64_decode(text);
  if (!bytes) return E2eeError::key("base64 çözülemedi");
  if (bytes->size() != 32) return E2eeError::key("çözülünce " + std::to_string(bytes->size()) + " bayt (32 olmalı)");
  std::array<std::uint8_t, 32> out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

// libsodium has no bare "is on the curve" test: is_valid_point also refuses
// small-order points, which must reach the verifier and fail there. Point
// addition decodes both operands and checks only that they lie on the curve.
bool is_on_curve(const std::array<std::uint8_t, 32>& point) {
  std::array<std::uint8_t, 32> sum{};
  return crypto_core_ed25519_add(sum.data(), point.data(), point.data()) == 0;
}

}  // namespace

std::string Curve25519Key::base64() const { return base64_encode(bytes); }

Result<Curve25519Key, E2eeError> parse_curve25519_key(std::string_view text) {
  auto bytes = decode_key_bytes(text);
  if (!bytes) return bytes.error();
  return Curve25519Key{*bytes};
}

Result<void, E2eeError> verify_signature(std::string_view public_key, std::span<const std::uint8_t> message,
                                         std::string_view signature) {
  const auto key = decode_key_bytes(public_key);
  if (!key) return key.error();
  if (!is_on_curve(*key)) return E2eeError::key("Ed25519 eğrisinde bir nokta değil");
  const auto sig = base64_decode(signature);
  if (!sig || sig->size() != crypto_sign_BYTES) return E2eeError::bad_signature();
  // libsodium's verifier is the strict form: canonical S, no small-order key or R.
  ensure_sodium();
  if (crypto_sign_verify_detached(sig->data(), message.data(), message.size(), key->data()) != 0) {
    return E2eeError::bad_signature();
  }
  return {};
}

Result<void, E2eeError> verify_signature(std::string_view public_key, std::string_view message,
                                         std::string_view signature) {
  return verify_signature(public_key, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()),
                          signature);
}

}  // namespace lumbrio::e2ee
