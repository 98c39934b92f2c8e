// Conversation lookup and display names.
#include "apps/desktop/client/session/contact_record.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/contacts.h"

namespace lumbrio::client {

// Reads one conversation's record, falling back to an in-memory default, and picks the text a
// record is shown under; neither function saves anything.
Result<store::Contact> contact_or_default(Client& client, std::string_view id) {
  auto stored = store::load_contact(*client.store, id);
  if (!stored) return stored.error();
  // Two layers: the outer result carries a read error, the inner optional is empty when no record
  // is stored.
  if (*stored) return std::move(**stored);
  store::Contact fresh;
  fresh.user_id = std::string(id);
  return fresh;
}

std::string display_name(const store::Contact& contact) {
  if (contact.nickname) return *contact.nickname;
  if (contact.name) return *contact.name;
  if (contact.username) return "@" + *contact.username;
  return contact.user_id;
}

}  // namespace lumbrio::client
