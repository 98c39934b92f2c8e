// A credential store kept in memory, for tests: it can be told to refuse
// entries or to fail reads, writes or deletes the way a broken keyring does.
#pragma once

#include "apps/desktop/store/credential_store.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace lumbrio::store {

class MemoryCredentialStore final : public CredentialStore {
 public:
  struct Faults {
    bool no_entry = false;
    // Failure descriptions of each operation.
    std::optional<std::string> read = {};
    std::optional<std::string> write = {};
    std::optional<std::string> remove = {};
  };

  std::unique_ptr<CredentialEntry> entry(std::string_view service, std::string_view user) override;

  void set_faults(Faults faults);
  std::optional<std::string> secret(std::string_view service, std::string_view user) const;
  void put(std::string_view service, std::string_view user, std::string_view secret);

 private:
  class Entry;
  using Name = std::pair<std::string, std::string>;

  mutable std::mutex mutex_;
  Faults faults_;
  std::map<Name, SecretBytes> secrets_;
};

}  // namespace lumbrio::store
