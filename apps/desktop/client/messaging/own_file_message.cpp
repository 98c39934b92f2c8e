#include "apps/desktop/client/messaging/own_file_message.h"

#include "apps/desktop/client/messaging/preview_text.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/store/contacts.h"
#include "base/saturating.h"

namespace lumbrio::client::messaging {

std::optional<std::int64_t> expiry_from_timer(Client& client, std::string_view conv, std::int64_t ts) {
  auto contact = store::load_contact(*client.store, conv);
  if (!contact || !*contact || (*contact)->disappear == 0) return std::nullopt;
  return saturating_add(ts, saturating_mul<std::int64_t>((*contact)->disappear, 1000));
}

Result<store::Contact> record_own_preview(Client& client, const store::ChatMessage& message) {
  auto contact = contact_or_default(client, message.conv);
  if (!contact) return contact.error();
  contact->last_body = media_preview_text(message, english_ui());
  contact->last_ts = message.ts;
  contact->last_from_me = true;
  if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved.error();
  return contact;
}

}  // namespace lumbrio::client::messaging
