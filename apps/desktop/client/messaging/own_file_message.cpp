/*
 * Turns a conversation's disappearing timer, counted in seconds on its contact record, into an
 * absolute expiry in milliseconds.
 */
#include "apps/desktop/client/messaging/own_file_message.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/contacts.h"
#include "base/saturating.h"

namespace lumbrio::client::messaging {

std::optional<std::int64_t> expiry_from_timer(Client& client, std::string_view conv, std::int64_t ts) {
  auto contact = store::load_contact(*client.store, conv);
  if (!contact || !*contact || (*contact)->disappear == 0) return std::nullopt;
  // Saturates rather than wrapping; ts 5000 and a timer of 60 give 65000.
  return saturating_add(ts, saturating_mul<std::int64_t>((*contact)->disappear, 1000));
}

}  // namespace lumbrio::client::messaging
