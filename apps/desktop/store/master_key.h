// The profile's 32-byte master key, kept as padded base64 text in the
// credential store under service "Kelvarossa", user "db-key-{profile}".
#pragma once

#include "apps/desktop/store/credential_store.h"
#include "base/random.h"
#include "apps/desktop/store/secret.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace lumbrio::store {

inline constexpr std::string_view CREDENTIAL_SERVICE = "Kelvarossa";

std::string db_key_user(std::string_view profile);

// The credential entry of the profile's key; "anahtarlık açılamadı" when the
// credential store cannot give one.
Result<std::unique_ptr<CredentialEntry>> db_key_entry(CredentialStore& credentials, std::string_view profile);

// Reads the key; creates and stores a new one only when the credential store
// positively reports that the entry does not exist, so a damaged or unreadable
// entry is never replaced.
Result<SecretKey> load_or_create_db_key(CredentialStore& credentials, std::string_view profile,
                                        Random& random = system_random());

}  // namespace lumbrio::store
