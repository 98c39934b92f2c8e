// Only contacts without a group, not yet trusted and with at least one message
// are examined, each over its newest messages.
#include "apps/desktop/store/trust_repair.h"

#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"

#include <algorithm>

namespace lumbrio::store {

namespace {

// A message the user wrote: not a call entry, not a system line, not a failed send.
bool written_by_user(const ChatMessage& m) {
  return m.from_me && m.kind != "call" && m.kind != "system" && m.status != "failed";
}

}  // namespace

Result<void> repair_trust_once(Store& store) {
  auto done = kv_get_bool(store, kv_keys::TRUSTED_V1);
  if (!done) return done.error();
  if (done->has_value()) return {};  // true or false: it has run

  auto contacts = load_contacts(store);
  if (!contacts) return contacts.error();
  // Rows that do not open are left as they are.
  for (auto& contact : contacts->contacts) {
    if (contact.group || contact.trusted || contact.last_ts == 0) continue;
    auto messages = load_messages_before(store, contact.user_id, std::nullopt, TRUST_REPAIR_MESSAGES);
    if (!messages) return messages.error();
    if (std::none_of(messages->begin(), messages->end(), written_by_user)) continue;
    contact.trusted = true;
    if (auto saved = save_contact(store, contact); !saved) return saved.error();
  }
  return kv_set_bool(store, kv_keys::TRUSTED_V1, true);
}

}  // namespace lumbrio::store
