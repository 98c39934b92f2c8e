// The offer's rules, checked before a single byte is downloaded.
#include "apps/desktop/update/offer_rules.h"

#include "apps/desktop/store/base64.h"
#include "apps/desktop/update/texts.h"
#include "apps/desktop/update/version.h"
#include "base/sodium_ready.h"

#include <sodium.h>

#include <algorithm>
#include <string>

namespace lumbrio::update {
namespace {

// Compares ASCII ranges directly, so the locale plays no part and the bytes of a UTF-8 letter such
// as "ü" match none of them.
bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// At least one character before the extension: ".exe" alone names no installer.
bool ends_in_exe(std::string_view file) {
  // Also keeps `size() - 4` below from wrapping round on a shorter name.
  if (file.size() < 5) return false;
  std::string tail(file.substr(file.size() - 4));
  // 'E' is 69 and becomes 101, 'e'. Only the copied tail is changed, so "Setup.EXE" passes and the
  // caller's name keeps its case.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return tail == ".exe";
}

}  // namespace

bool is_installer_name(std::string_view file) {
  return ends_in_exe(file) && std::all_of(file.begin(), file.end(), name_char);
}

Result<void> check_offer(const proto::UpdateMeta& offer, std::string_view public_key) {
  // Form alone counts here; whether the version is newer than the running one is not asked.
  if (!parse_version(offer.version)) return fail(texts::BAD_INFO);
  if (offer.sha256.size() != SHA256_HEX_CHARS) return fail(texts::BAD_INFO);
  if (offer.size < 1 || offer.size > INSTALLER_MAX_BYTES) return fail(texts::BAD_INFO);
  if (!is_installer_name(offer.file)) return fail(texts::BAD_FILE_NAME);

  auto key = store::decode_base64(public_key);
  if (!key) return key.error();
  // The verify call takes bare pointers and reads a fixed length from each, so both decoded sizes
  // must be settled before it.
  if (key->size() != crypto_sign_PUBLICKEYBYTES) return fail(texts::BAD_KEY);
  auto signature = store::decode_base64(offer.signature);
  if (!signature) return signature.error();
  if (signature->size() != crypto_sign_BYTES) return fail(texts::BAD_SIGNATURE_FORM);

  ensure_sodium();
  // Built from these three fields alone: a changed file name or note leaves the signature valid,
  // so the name rests on is_installer_name() above.
  const std::string signed_text = proto::update_signature_text(offer.version, offer.sha256, offer.size);
  // libsodium also refuses a key of small order or not on the curve here.
  if (crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(signed_text.data()),
                                  signed_text.size(), key->data()) != 0)
    return fail(texts::BAD_SIGNATURE);
  return {};
}

}  // namespace lumbrio::update
