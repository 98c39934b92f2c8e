// Loading, creating and decoding the master key.
#include "apps/desktop/store/master_key.h"

#include "apps/desktop/store/base64.h"

#include <fmt/format.h>

namespace lumbrio::store {

// A profile's name is turned into a credential entry, and the key stored there is decoded or, if
// the entry is missing, generated and saved. Loading and creating share one entry object, so a new
// key is written exactly where the next load will look. Every other failure ends the call without
// writing.
std::string db_key_user(std::string_view profile) { return fmt::format("db-key-{}", profile); }

Result<std::unique_ptr<CredentialEntry>> db_key_entry(CredentialStore& credentials, std::string_view profile) {
  auto entry = credentials.entry(CREDENTIAL_SERVICE, db_key_user(profile));
  if (!entry) return fail("anahtarlık açılamadı");
  return entry;
}

namespace {

// The stored text must be standard base64 of exactly 32 bytes.
Result<SecretKey> decode_db_key(std::string_view secret) {
  auto bytes = decode_base64(secret);
  if (!bytes) return bytes.error();
  // The fixed-size span below requires exactly this length, so the check must come first. Valid
  // text is 44 characters: 32 bytes make 11 base64 groups of four.
  if (bytes->size() != SecretKey::SIZE) return fail("bozuk anahtar");
  return SecretKey(std::span<const std::uint8_t, SecretKey::SIZE>(bytes->data(), SecretKey::SIZE));
}

}  // namespace

Result<SecretKey> load_or_create_db_key(CredentialStore& credentials, std::string_view profile,
                                        Random& random) {
  auto entry = db_key_entry(credentials, profile);
  if (!entry) return entry.error();
  auto secret = (*entry)->read_secret();
  if (secret) return decode_db_key(secret->view());
  // Only a missing entry may go on to key creation; overwriting after a passing keyring error
  // would lose the key that existing data is sealed with.
  if (!secret.error().not_found()) return fail(fmt::format("anahtarlık hatası: {}", secret.error().description));

  SecretKey key;
  random.fill(std::span(key.data(), key.size()));
  // The key is handed out only once stored, since data sealed with an unsaved key could not be
  // opened after a restart.
  if (!(*entry)->write_secret(encode_base64(key.bytes()).view())) return fail("anahtar kaydedilemedi");
  return key;
}

}  // namespace lumbrio::store
