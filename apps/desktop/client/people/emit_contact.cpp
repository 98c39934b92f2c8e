// emit_contact.
#include "apps/desktop/client/people/emit_contact.h"

#include "apps/desktop/client/people/contact_view.h"
#include "apps/desktop/client/session/events.h"

namespace lumbrio::client::people {

// The view is built from the record passed in, not read from the store, so callers save first and
// then emit.
void emit_contact(Client& client, const store::Contact& contact) {
  emit_account_event(client, events::CONTACT, contact_view_json(contact));
}

}  // namespace lumbrio::client::people
