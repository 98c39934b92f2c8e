// The operating system's credential store through qtkeychain (the Secret
// Service on Linux). Never falls back to a plain file.
#pragma once

#include "apps/desktop/store/credential_store.h"

namespace lumbrio::store {

// Jobs run on a local event loop of the calling thread, so each call returns
// only once the keyring has answered. Needs a QCoreApplication.
class KeychainCredentialStore final : public CredentialStore {
 public:
  std::unique_ptr<CredentialEntry> entry(std::string_view service, std::string_view user) override;
};

}  // namespace lumbrio::store
