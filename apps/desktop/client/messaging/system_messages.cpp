// refresh_preview and add_system_message.
#include "apps/desktop/client/messaging/system_messages.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/preview_text.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"

namespace lumbrio::client::messaging {

// The contact is loaded, changed and saved whole, so a change another task saved in between would
// be overwritten; that is what the contact lock prevents.
Result<void> refresh_preview(Client& client, std::string_view conv) {
  auto contact = contact_or_default(client, conv);
  if (!contact) return contact.error();
  // No upper bound and a limit of one: the list holds the newest message or nothing, so back()
  // below is that message.
  auto newest = store::load_messages_before(*client.store, conv, std::nullopt, 1);
  if (!newest) return newest.error();
  if (newest->empty()) {
    contact->last_body.reset();
  } else {
    const store::ChatMessage& m = newest->back();
    contact->last_body = preview_text(client, m);
    contact->last_ts = m.ts;
    contact->last_from_me = m.from_me;
  }
  auto saved = store::save_contact(*client.store, *contact);
  if (!saved) return saved.error();
  // Emitted after the save, so listeners never hear of a line that was not stored.
  people::emit_contact(client, *contact);
  return {};
}

Result<std::optional<std::string>> store_system_message(Client& client, std::string_view conv, const SysEvent& event,
                                                        std::int64_t ts) {
  store::ChatMessage m;
  m.id = new_message_id(client.random);
  m.conv = std::string(conv);
  m.body = event.serialize();
  m.ts = ts;
  m.status = std::string(status::RECEIVED);
  m.kind = "system";
  auto inserted = store::insert_message(*client.store, m);
  if (!inserted) return inserted.error();
  // The id was already stored: a success without an id, and no second "message" event.
  if (!*inserted) return std::optional<std::string>();
  emit_message(client, events::MESSAGE, m);
  // The id is moved out last, because emit_message still needs the whole message.
  return std::optional<std::string>(std::move(m.id));
}

Result<void> add_system_message(Client& client, std::string_view conv, const SysEvent& event, std::int64_t ts) {
  // Only a store error stops here; the line is refreshed whether or not the message was new.
  if (auto stored = store_system_message(client, conv, event, ts); !stored) return stored.error();
  return refresh_preview(client, conv);
}

}  // namespace lumbrio::client::messaging
