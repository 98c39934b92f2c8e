// Identity, conversation lookup, display names and the clock.
#include "apps/desktop/client/session/identity.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/contacts.h"

#include <algorithm>

namespace lumbrio::client {

// Answers small questions about an account from its guarded identity, its store and its clock,
// without changing any of them.
std::optional<Me> current_me(const Client& client) {
  // The lambda returns by value, so the copy is made while `with` holds the lock and no reference
  // to the guarded value gets out.
  return client.me.with([](const std::optional<Me>& me) { return me; });
}

Result<store::Contact> contact_or_default(Client& client, std::string_view id) {
  auto stored = store::load_contact(*client.store, id);
  if (!stored) return stored.error();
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

// A clock reading of -5 comes back as 0; 5 stays 5.
std::int64_t now_ms(const Client& client) { return std::max<std::int64_t>(0, client.clock->now_ms()); }

}  // namespace lumbrio::client
