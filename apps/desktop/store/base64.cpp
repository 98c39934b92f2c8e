// libsodium's constant-time codec with the original (padded) variant.
#include "apps/desktop/store/base64.h"

#include "apps/desktop/store/sodium_ready.h"

#include <sodium.h>

namespace lumbrio::store {

SecretString encode_base64(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  SecretString out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the codec's terminating NUL
  return out;
}

Result<SecretBytes> decode_base64(std::string_view text) {
  ensure_sodium();
  SecretBytes out(text.size() / 4 * 3 + 3);
  std::size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("geçersiz base64 metni");
  }
  out.resize(written);
  return out;
}

}  // namespace lumbrio::store
