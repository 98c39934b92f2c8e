// Opening a profile's store: the profile's lock (waited for while another
// process holds it), pending account change, database with schema and column
// migrations, master key and sub-keys.
#pragma once

#include "apps/desktop/store/credential_store.h"
#include "base/random.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace lumbrio::store {

struct OpenedStore {
  std::unique_ptr<Store> store;
  bool box_installed = false;  // the account state loader records the pending server clean-up
};

Result<OpenedStore> open_profile_store(const std::filesystem::path& folder, std::string_view profile,
                                       CredentialStore& credentials, Random& random = system_random());

}  // namespace lumbrio::store
