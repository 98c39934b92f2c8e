// What the dispatcher needs of the accounts state: the active account's
// client, or the text that says why there is none. The accounts state itself
// implements it once it is set up.
#pragma once

#include "apps/desktop/client/session/client.h"
#include "base/result.h"

#include <memory>

namespace lumbrio::bridge {

class AccountState {
 public:
  virtual ~AccountState() = default;
  virtual Result<std::shared_ptr<client::Client>> active() = 0;
};

}  // namespace lumbrio::bridge
