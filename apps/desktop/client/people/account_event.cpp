// The background rule of account events.
#include "apps/desktop/client/people/account_event.h"

#include "apps/desktop/client/client.h"

namespace lumbrio::client::people {

// The active flag is read once per call. For a background account the payload is dropped, so the
// front end learns only that something changed there.
void account_event(Client& client, std::string_view event, std::optional<std::string_view> payload) {
  if (client.active.load()) {
    client.app_handle->emit(event, payload);
    return;
  }
  if (event == "message" || event == "contact" || event == "conn") client.app_handle->emit("accounts", std::nullopt);
}

}  // namespace lumbrio::client::people
