// The operating system's credential store through qtkeychain (the Secret
// Service on Linux). Never falls back to a plain file.
#pragma once

#include "apps/desktop/store/credential_store.h"

namespace lumbrio::store {

// Every job runs on the application's thread (a local event loop there when
// called on it, before its loop runs too); any other thread waits for the
// answer, a bounded time. Each call returns only once the keyring answered.
// Needs a QCoreApplication.
class KeychainCredentialStore final : public CredentialStore {
 public:
  std::unique_ptr<CredentialEntry> entry(std::string_view service, std::string_view user) override;
};

}  // namespace lumbrio::store
