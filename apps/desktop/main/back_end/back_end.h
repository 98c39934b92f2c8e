// The program's back end, assembled in one place for every shell that
// carries it (the Qt program and the test host): the runtime, the accounts'
// set-up, the updates, the bridge host with its services, the desktop's
// integration and the shutdown. What differs comes in as parts.
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/main/autostart.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/event_hub.h"
#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/environment.h"
#include "apps/desktop/main/shell.h"
#include "apps/desktop/main/startup_options.h"
#include "apps/desktop/store/credential_store.h"
#include "apps/desktop/update/desktop.h"
#include "apps/desktop/update/update_state.h"
#include "base/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <chrono>

namespace lumbrio::desktop {

// How long the accounts get to end their tasks at shutdown.
inline constexpr auto SHUTDOWN_WAIT = std::chrono::seconds(5);

// The options, the environment and the credential store outlive the back end.
struct BackEndParts {
  const StartupOptions& options;
  const Environment& env;
  // The roaming application-data folder, or why it is unknown.
  Result<std::filesystem::path> app_data;
  store::CredentialStore& credentials;
  // Called from a runtime thread on SIGINT or SIGTERM: ends the shell's loop.
  std::function<void()> quit;
  // The self-update's desktop over the shell link; none: the shell's own
  // services (notifications, the main window's look, its quit).
  std::function<std::shared_ptr<update::Desktop>(std::shared_ptr<Shell>)> update_desktop = {};
  // Another command table (a check of a transport); none: the pages' table.
  std::function<std::span<const bridge::Command>(bridge::EventHub&)> commands = {};
};

class BackEnd {
 public:
  // Every step up to a running host; a failure has stopped what it started.
  static Result<std::unique_ptr<BackEnd>> start(BackEndParts parts);

  BackEnd(const BackEnd&) = delete;
  BackEnd& operator=(const BackEnd&) = delete;
  ~BackEnd();

  bridge::Host& host() noexcept { return *host_; }
  bridge::EventHub& hub() noexcept { return *hub_; }

  // Attaches the shell (it must stay until `stop`), opens its main window and
  // tray icon, then ties the program into the user's desktop.
  Result<void> open(Shell& shell);

  // Ends the commands under way and every account's tasks (waiting at most
  // SHUTDOWN_WAIT for each), the runtime, and lets go of the shell. The host stays until the back end goes, so a
  // shell that holds it can go first. Once; later calls do nothing.
  void stop();

 private:
  struct Runtime;
  explicit BackEnd(BackEndParts parts);

  const StartupOptions& options_;
  const Environment& env_;
  std::unique_ptr<Runtime> runtime_;
  std::shared_ptr<bridge::EventHub> hub_;
  // The accounts reach the shell, which comes after them, through the link.
  std::shared_ptr<ShellLink> shell_link_;
  std::shared_ptr<Autostart> autostart_;
  std::shared_ptr<accounts::Accounts> accounts_;
  accounts::AccountPtr active_;
  std::shared_ptr<update::UpdateState> updates_;  // its loops end before the runtime does
  std::unique_ptr<bridge::Host> host_;
  bool stopped_ = false;
};

}  // namespace lumbrio::desktop
