// Base64 over libsodium's strict codec.
#include "e2ee/base64.h"

#include "base/base64_alphabet.h"

#include <sodium.h>

namespace lumbrio::e2ee {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  constexpr int variant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  // The length macro counts the terminating NUL: 32 bytes need 43 characters, so 44 are reserved
  // and the resize below leaves 43.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (!in_base64_alphabet(text)) return std::nullopt;
  // A padded text ends in "="; libsodium's padded variant then checks the padding is exact.
  const bool padded = !text.empty() && text.back() == '=';
  const int variant = padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  // Rounds up to a whole extra group, so a partial last one fits: 43 characters give 10 * 3 + 3 =
  // 33 bytes of room for 32.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can succeed after stopping early, so the end is compared as
  // well to reject leftover characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end, variant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Decoding and encoding again removes the padding: "AAAAAQ==" becomes "AAAAAQ".
std::optional<std::string> canonical_base64(std::string_view text) {
  const auto bytes = base64_decode(text);
  if (!bytes) return std::nullopt;
  return base64_encode(*bytes);
}

}  // namespace lumbrio::e2ee
