// The main window's close request.
#include "apps/desktop/main/background.h"

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/main/texts.h"
#include "apps/desktop/store/kv.h"

namespace lumbrio::desktop {

bool keep_in_background(Shell& shell, accounts::Accounts& accounts) {
  const auto account = accounts.active();
  auto& client = *account->client;
  if (!client::people::account_settings(client).run_in_background) return false;
  // The close is prevented before anything else, so no later failure closes the window.
  shell.hide_main_window();
  auto shown = store::kv_get_bool(*client.store, store::kv_keys::TRAY_HINT);
  if (shown && shown->has_value()) return true;
  (void)store::kv_set_bool(*client.store, store::kv_keys::TRAY_HINT, true);
  (void)shell.show_notification(texts::BACKGROUND_TITLE.shown(), texts::BACKGROUND_BODY.shown());
  return true;
}

}  // namespace lumbrio::desktop
