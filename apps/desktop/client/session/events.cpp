// The background rule of account events.
#include "apps/desktop/client/session/events.h"

#include "apps/desktop/client/session/client.h"

namespace lumbrio::client {

// Routes an event by the account's active flag: an active account's event passes through
// unchanged, a background one is reduced or dropped.
void emit_account_event(const Client& client, std::string_view event, std::optional<std::string_view> payload) {
  if (client.active.load()) {
    client.app_handle->emit(event, payload);
    return;
  }
  // For a background account, "typing" matches none of the three and ends here.
  if (event == events::MESSAGE || event == events::CONTACT || event == events::CONN)
    client.app_handle->emit(events::ACCOUNTS, std::nullopt);
}

}  // namespace lumbrio::client
