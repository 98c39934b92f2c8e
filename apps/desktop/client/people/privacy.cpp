// Privacy rules.
#include "apps/desktop/client/people/privacy.h"

#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/contacts.h"
#include "proto/group_access.h"

namespace lumbrio::client::people {

// The result points into `p`, so the caller must keep `p` alive while it uses the rule.
const store::PrivacyRule& rule_for(const store::Privacy& p, std::string_view category) {
  if (category == "messages") return p.messages;
  if (category == "calls") return p.calls;
  if (category == "photo") return p.photo;
  if (category == "about") return p.about;
  if (category == "presence") return p.presence;
  return p.groups;
}

bool is_contact(const std::optional<store::Contact>& record) {
  return record && !record->group && record->trusted && !record->blocked;
}

// The order decides: a user on both lists is refused at the first line, and one on the allow list
// passes even under "nobody".
bool rule_allows(const store::PrivacyRule& rule, std::string_view user, bool contact) {
  if (proto::list_contains(rule.deny, user)) return false;
  if (proto::list_contains(rule.allow, user)) return true;
  if (rule.who == "nobody") return false;
  if (rule.who == "contacts") return contact;
  return true;
}

bool privacy_allows(Client& client, std::string_view category, std::string_view user) {
  // Kept in a local because `rule` below refers into it.
  const store::Settings settings = account_settings(client);
  const store::PrivacyRule& rule = rule_for(settings.privacy, category);
  bool contact = false;
  // Other kinds of rule don't depend on the record, so the store is read for "contacts" alone.
  if (rule.who == "contacts") {
    auto record = store::load_contact(*client.store, user);
    // A failed load leaves `contact` false; a missing record is an empty optional, which
    // is_contact refuses.
    contact = record && is_contact(*record);
  }
  return rule_allows(rule, user, contact);
}

}  // namespace lumbrio::client::people
