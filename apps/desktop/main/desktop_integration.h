// Setup's last steps, which tie the program into the user's desktop: in the
// default mode the clean-up of an older install and the application-menu
// entry (on a thread of its own, not waited for); outside fixed mode the
// one-time switch-on of autostart for a new account set.
#pragma once

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/main/autostart.h"
#include "apps/desktop/main/desktop_dirs.h"
#include "apps/desktop/main/startup_options.h"

#include <filesystem>
#include <optional>

namespace lumbrio::desktop {

struct DesktopIntegration {
  DesktopDirs dirs;
  std::optional<std::filesystem::path> program;
  Autostart& autostart;
};

void integrate_desktop(const StartupOptions& options, const DesktopIntegration& desktop, client::Client& active);

// Autostart on once, when the active account's store holds no
// "autostart_init" yet (or cannot tell); then the key is stored. Failures are ignored.
void autostart_on_first_run(Autostart& autostart, client::Client& active);

}  // namespace lumbrio::desktop
