// emit_contact.
#include "apps/desktop/client/people/emit_contact.h"

#include "apps/desktop/client/people/account_event.h"
#include "apps/desktop/client/people/contact_view.h"

namespace lumbrio::client::people {

void emit_contact(Client& client, const store::Contact& contact) {
  account_event(client, "contact", contact_view_json(contact));
}

}  // namespace lumbrio::client::people
