// In-memory credentials with injectable failures.
#include "apps/desktop/store/memory_credential_store.h"

namespace lumbrio::store {

// Credentials live in a map inside the store, and an entry is only a name plus a reference back to
// that store. Every operation locks the store's mutex, checks the matching injected fault and only
// then touches the map. Entries for the same service and user therefore see each other's writes at
// once, and a changed fault also affects entries handed out before. The store must outlive its
// entries.
class MemoryCredentialStore::Entry final : public CredentialEntry {
 public:
  Entry(MemoryCredentialStore& owner, Name name) : owner_(owner), name_(std::move(name)) {}

  CredentialResult<SecretBytes> read_secret() override {
    std::lock_guard lock(owner_.mutex_);
    if (owner_.faults_.read) return failed(*owner_.faults_.read);
    const auto it = owner_.secrets_.find(name_);
    if (it == owner_.secrets_.end()) return CredentialError{CredentialError::Kind::not_found, "entry not found"};
    // The caller gets its own copy, which stays valid after the lock is released and the stored
    // secret is replaced or erased.
    return SecretBytes::copy_of(it->second.span());
  }

  CredentialResult<> write_secret(std::string_view secret) override {
    std::lock_guard lock(owner_.mutex_);
    if (owner_.faults_.write) return failed(*owner_.faults_.write);
    owner_.secrets_[name_] = SecretBytes::copy_of(secret);
    return {};
  }

  CredentialResult<> delete_secret() override {
    std::lock_guard lock(owner_.mutex_);
    if (owner_.faults_.remove) return failed(*owner_.faults_.remove);
    // Deleting a missing secret reports not_found, so a second delete of the same entry differs
    // from the first.
    if (owner_.secrets_.erase(name_) == 0) return CredentialError{CredentialError::Kind::not_found, "entry not found"};
    return {};
  }

 private:
  static CredentialError failed(const std::string& description) {
    return {CredentialError::Kind::failed, description};
  }

  MemoryCredentialStore& owner_;
  Name name_;
};

std::unique_ptr<CredentialEntry> MemoryCredentialStore::entry(std::string_view service, std::string_view user) {
  std::lock_guard lock(mutex_);
  // This fault only stops new entries from being handed out; existing ones keep working.
  if (faults_.no_entry) return nullptr;
  return std::make_unique<Entry>(*this, Name(service, user));
}

void MemoryCredentialStore::set_faults(Faults faults) {
  std::lock_guard lock(mutex_);
  // Replaces the whole set, so a default Faults value clears every earlier failure.
  faults_ = std::move(faults);
}

// Reads the map directly and ignores the faults, so stored state can be checked even while reads
// are set to fail.
std::optional<std::string> MemoryCredentialStore::secret(std::string_view service, std::string_view user) const {
  std::lock_guard lock(mutex_);
  const auto it = secrets_.find(Name(service, user));
  if (it == secrets_.end()) return std::nullopt;
  return std::string(it->second.view());
}

// Ignores the write fault and replaces any earlier secret of the same name.
void MemoryCredentialStore::put(std::string_view service, std::string_view user, std::string_view secret) {
  std::lock_guard lock(mutex_);
  secrets_[Name(service, user)] = SecretBytes::copy_of(secret);
}

}  // namespace lumbrio::store
