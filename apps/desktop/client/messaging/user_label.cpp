// The label of a user in texts.
#include "apps/desktop/client/messaging/user_label.h"

#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/contacts.h"

namespace lumbrio::client::messaging {

std::string user_label(Client& client, std::string_view user_id) {
  // Tested before the contacts, so a contact stored under the own id cannot replace the word for
  // oneself.
  if (auto me = current_me(client); me && me->user_id == user_id) return std::string(texts::YOU.shown());
  auto contact = store::load_contact(*client.store, user_id);
  // The first test is for a failed read, the second for an id without a contact.
  if (contact && *contact) return display_name(**contact);
  return std::string(user_id);
}

}  // namespace lumbrio::client::messaging
