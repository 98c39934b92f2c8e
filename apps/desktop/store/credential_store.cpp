// Turns a misused credential result into a logic_error.
#include "apps/desktop/store/credential_store.h"

#include <stdexcept>

namespace lumbrio::store {

void throw_exception_from_error(const CredentialError& error, const boost::source_location&) {
  throw std::logic_error("credential result holds an error: " + error.description);
}

}  // namespace lumbrio::store
