// Signing and numbering of published keys.
#include "e2ee/one_time_keys.h"

#include "e2ee/base64.h"
#include "e2ee/public_keys.h"

#include <algorithm>
#include <array>

namespace lumbrio::e2ee {
namespace {

// Turns the account's unpublished keys into signed records for upload, and checks the same kind of
// signature on keys claimed from other devices. Signing and verifying both take their text from
// otk_signed_text, so changing it invalidates signatures already made. The number from
// otk_top_up_count is capped again at OTK_MAX_PER_CALL when keys are generated.
SignedOneTimeKey sign_key(const Account& account, std::string key_id, std::string key) {
  auto signature = account.sign(otk_signed_text(key_id, key));
  return {std::move(key_id), std::move(key), std::move(signature)};
}

}  // namespace

std::string one_time_key_id(std::uint64_t id) {
  std::array<std::uint8_t, 8> bytes{};
  // Filled from the last byte back, so id 1 gives seven zero bytes and a 1, encoded as
  // AAAAAAAAAAE.
  for (int i = 7; i >= 0; --i, id >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id);
  return base64_encode(bytes);
}

std::string otk_signed_text(std::string_view key_id, std::string_view key) {
  std::string text;
  text.reserve(OTK_SIGNATURE_LABEL.size() + key_id.size() + key.size() + 2);
  text.append(OTK_SIGNATURE_LABEL).append("\n").append(key_id).append("\n").append(key);
  return text;
}

KeyBatch generate_one_time_keys(Account& account, unsigned count, bool with_fallback, Random& random) {
  const auto wanted = std::size_t{std::min(count, OTK_MAX_PER_CALL)};
  const auto held = account.unpublished_one_time_keys().size();
  // Keys still unpublished count towards the batch: with 50 wanted and 20 held, 30 are made.
  if (wanted > held) account.generate_one_time_keys(wanted - held, random);
  if (with_fallback) account.generate_fallback_key(random);

  KeyBatch batch;
  for (auto& key : account.unpublished_one_time_keys()) {
    if (batch.keys.size() == wanted) break;  // never more than the top-up asked for
    batch.keys.push_back(sign_key(account, one_time_key_id(key.id), std::move(key.key)));
  }
  // Runs even without `with_fallback`: a fallback key left unpublished earlier goes along, its
  // prefix covered by the signature.
  if (auto key = account.unpublished_fallback_key()) {
    batch.fallback_key =
        sign_key(account, std::string(FALLBACK_KEY_ID_PREFIX) + one_time_key_id(key->id), std::move(key->key));
  }
  return batch;
}

unsigned otk_top_up_count(std::uint32_t remaining) noexcept {
  if (remaining >= OTK_TARGET) return 0;
  const unsigned count = OTK_TARGET - remaining;
  // With 26 remaining the gap of 24 is below OTK_MIN_BATCH and gives 0; with 25 remaining the
  // result is 25.
  return count < OTK_MIN_BATCH ? 0 : count;
}

Result<void, E2eeError> verify_one_time_key(std::string_view signing_key, const SignedOneTimeKey& key) {
  return verify_signature(signing_key, otk_signed_text(key.key_id, key.key), key.signature);
}

}  // namespace lumbrio::e2ee
