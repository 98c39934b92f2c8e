// The operating system's credential store as the store needs it: an entry per
// (service, user) whose secret text can be read, written and deleted, with a
// distinct answer when the entry does not exist.
#pragma once

#include "apps/desktop/store/secret.h"
#include "base/result.h"

#include <memory>
#include <string>
#include <string_view>

namespace lumbrio::store {

struct CredentialError {
  enum class Kind { not_found, failed };
  Kind kind = Kind::failed;
  std::string description;  // the credential store's own words; never holds the secret

  bool not_found() const noexcept { return kind == Kind::not_found; }
};

// Lets `CredentialResult<T>::value()` throw when misused.
[[noreturn]] void throw_exception_from_error(const CredentialError& error, const boost::source_location& where);

template <class T = void>
using CredentialResult = Result<T, CredentialError>;

class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;
  // The secret text, in a buffer that zeroes itself.
  virtual CredentialResult<SecretBytes> read_secret() = 0;
  virtual CredentialResult<> write_secret(std::string_view secret) = 0;
  // Deleting a missing entry either succeeds or reports not_found, as the backend tells it.
  virtual CredentialResult<> delete_secret() = 0;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Null when the credential store cannot give an entry for these names at all.
  virtual std::unique_ptr<CredentialEntry> entry(std::string_view service, std::string_view user) = 0;
};

}  // namespace lumbrio::store
