// Credentials kept in files, so that a test can stop the host and start it
// again on the same profile (the in-memory store makes a new database key at
// every start). Each entry is one 0600 file in a 0700 folder, replaced whole
// by a rename. The folder must lie inside the system's temporary folder:
// secrets kept in the clear belong only to a test's throw-away home.
#pragma once

#include "apps/desktop/store/credential_store.h"
#include "base/result.h"

#include <filesystem>
#include <memory>

namespace lumbrio::headless {

class FileCredentialStore final : public store::CredentialStore {
 public:
  // Refuses a folder outside the temporary folder.
  static Result<std::unique_ptr<FileCredentialStore>> open(const std::filesystem::path& dir);

  std::unique_ptr<store::CredentialEntry> entry(std::string_view service, std::string_view user) override;

 private:
  explicit FileCredentialStore(std::filesystem::path dir) : dir_(std::move(dir)) {}
  class Entry;

  std::filesystem::path dir_;
};

}  // namespace lumbrio::headless
