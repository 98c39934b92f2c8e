// The two process-wide loops of the self-update: the update task (the notice
// after an update, a check 15 s after start and then on a schedule through an
// account that is online, one notice per version that is ready) and the
// auto-install loop it starts (installs a ready update while nobody uses the
// program and no call is going on).
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/update/update_state.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace lumbrio::update {

inline constexpr std::chrono::seconds FIRST_CHECK_AFTER{15};
inline constexpr std::chrono::seconds AFTER_SUCCESS{3600};
inline constexpr std::chrono::seconds AFTER_FAILURE{900};
inline constexpr std::chrono::seconds NONE_ONLINE{60};
inline constexpr std::chrono::seconds AUTO_INSTALL_PERIOD{60};
// Looks without the user before an update installs under a window on the screen.
inline constexpr unsigned IDLE_LOOKS_BEFORE_INSTALL = 9;

// The auto-install loop's judgement, one look at a time: counts the looks
// without the user and says when to install. A failed visibility query
// counts as visible, a failed minimised query as not minimised, a failed
// focus query as not focused.
class IdleWatch {
 public:
  // None: not now; else whether to install in the background.
  std::optional<bool> look(const WindowLook& window, bool ready, bool in_call);

 private:
  unsigned idle_looks_ = 0;
};

// Runs while the accounts exist (the whole run of the program).
boost::asio::awaitable<void> run_update_task(std::shared_ptr<UpdateState> state,
                                             std::weak_ptr<accounts::Accounts> accounts);

// Runs until the process ends.
boost::asio::awaitable<void> run_auto_install(std::shared_ptr<UpdateState> state);

// Starts the update task in the state's loops(); not waited for.
void start_update_task(const std::shared_ptr<UpdateState>& state, const std::shared_ptr<accounts::Accounts>& accounts);

}  // namespace lumbrio::update
