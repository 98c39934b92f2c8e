// What logout and login need of the program: the credential store that holds
// the profiles' database master keys, and the cost of the password key.
#pragma once

#include "apps/desktop/park/box_key.h"
#include "apps/desktop/store/credential_store.h"

namespace lumbrio::park {

struct ParkEnv {
  store::CredentialStore* credentials = nullptr;  // none: both fail with "anahtarlık açılamadı"
  BoxKeyCost cost = {};
};

}  // namespace lumbrio::park
