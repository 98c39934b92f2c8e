/*
 * Tidies up after messages that have left a conversation. One function strikes their ids from the
 * contact's unread list and has the preview refreshed; the other sends the conversation and the
 * ids to the front end as a JSON event. Deleting the messages is left to the caller.
 */
#include "apps/desktop/client/messaging/removed_messages.h"

#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/store/contacts.h"
#include "proto/json_writer.h"

#include <algorithm>

namespace lumbrio::client::messaging {

void forget_removed(Client& client, const std::string& conv, const std::vector<std::string>& ids) {
  // A contact that cannot be read skips only the unread marks; the preview is refreshed all the
  // same.
  if (auto contact = store::load_contact(*client.store, conv); contact && *contact) {
    auto& unread = (*contact)->unread_ids;
    std::erase_if(unread, [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    (void)store::save_contact(*client.store, **contact);
  }
  (void)refresh_preview(client, conv);
}

void emit_removed(Client& client, const std::string& conv, const std::vector<std::string>& ids) {
  proto::json::Writer w;
  w.begin_object();
  w.key("conv");
  w.string(conv);
  w.key("ids");
  w.begin_array();
  for (const auto& id : ids) w.string(id);
  w.end_array();
  w.end_object();
  emit_account_event(client, events::MSG_REMOVED, w.str());
}

}  // namespace lumbrio::client::messaging
