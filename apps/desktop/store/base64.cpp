// libsodium's constant-time codec with the original (padded) variant.
#include "apps/desktop/store/base64.h"

#include "base/base64_alphabet.h"
#include "base/sodium_ready.h"

#include <sodium.h>

namespace lumbrio::store {

SecretBytes encode_base64(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  // The length counts the NUL: three bytes need 4 + 1 = 5, and empty input needs 1, which the
  // truncation below turns into an empty result.
  const std::size_t with_nul = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  SecretBytes out(with_nul);
  sodium_bin2base64(reinterpret_cast<char*>(out.data()), with_nul, bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.truncate(with_nul - 1);  // the codec's terminating NUL
  return out;
}

Result<SecretBytes> decode_base64(std::string_view text) {
  ensure_sodium();
  if (!in_base64_alphabet(text)) return fail("geçersiz base64 metni");
  // An upper bound, cut to the real size afterwards: 8 characters reserve 9 bytes for at most 6.
  SecretBytes out(text.size() / 4 * 3 + 3);
  std::size_t written = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports success even when it stops early, so the end must also
  // be compared with the text's length to reject leftovers.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("geçersiz base64 metni");
  }
  out.truncate(written);
  return out;
}

}  // namespace lumbrio::store
