// The temporary profile fixture.
#include "tests/support/temp_profile.h"

#include "apps/desktop/store/master_key.h"

#include <stdlib.h>

#include <string>

namespace lumbrio::store::testing {
namespace fs = std::filesystem;

// Opens the test profile's store, first closing the one held, so the fixture never has it open
// twice; open() keeps the result in store_, while try_open() leaves it to the caller.
Result<OpenedStore> TempProfile::try_open() {
  store_.reset();
  return open_profile_store(folder_, PROFILE, credentials_);
}

Store& TempProfile::open() {
  auto opened = try_open();
  if (!opened) {
    ADD_FAILURE() << "open failed: " << opened.error().text();
    throw std::runtime_error("open failed");
  }
  store_ = std::move(opened->store);
  // Valid until the next open(), try_open() or close().
  return *store_;
}

std::string TempProfile::stored_key() const {
  return credentials_.secret(CREDENTIAL_SERVICE, db_key_user(PROFILE)).value_or("");
}

}  // namespace lumbrio::store::testing
