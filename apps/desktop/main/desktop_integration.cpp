// The desktop steps of setup, in their fixed order.
#include "apps/desktop/main/desktop_integration.h"

#include "apps/desktop/main/start_menu_shortcut.h"
#include "apps/desktop/migrate/old_install.h"
#include "apps/desktop/store/kv.h"

#include <thread>

namespace lumbrio::desktop {

// Applies the desktop steps by start mode: clean-up and menu entry need both env_profile and
// data_dir unset, while autostart needs only env_profile unset. The clean-up runs to its end
// before the menu thread starts, and the autostart step comes last.
void autostart_on_first_run(Autostart& autostart, client::Client& active) {
  auto done = store::kv_get_bool(*active.store, store::kv_keys::AUTOSTART_INIT);
  // Presence of the key is what counts, so a stored false also ends the step.
  if (done && done->has_value()) return;
  (void)autostart.set(true);
  (void)store::kv_set_bool(*active.store, store::kv_keys::AUTOSTART_INIT, true);
}

void integrate_desktop(const StartupOptions& options, const DesktopIntegration& desktop, client::Client& active) {
  if (!options.env_profile && !options.data_dir) {
    migrate::clean_up_old_install(migrate::OldInstallEnv{
        .program = desktop.program,
        .data_home = desktop.dirs.data_home,
        .config_home = desktop.dirs.config_home,
        .home = desktop.dirs.home,
        .enable_autostart = [&autostart = desktop.autostart] { return autostart.set(true); },
    });
    // std::thread copies both arguments, so the detached thread may outlive `desktop`.
    std::thread(write_start_menu_shortcut, desktop.dirs.data_home, desktop.program).detach();
  }
  if (!options.env_profile) autostart_on_first_run(desktop.autostart, active);
}

}  // namespace lumbrio::desktop
