// mark_read.
#include "apps/desktop/client/messaging/mark_read.h"

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/client/messaging/receipts.h"
#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_change.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "proto/group_access.h"

#include <map>

namespace lumbrio::client::messaging {
namespace {

// The taken ids by the author of each message still stored.
std::map<std::string, std::vector<std::string>> ids_by_author(Client& client, const std::vector<std::string>& ids) {
  // Groups the ids so that each author gets one list: if X wrote a and c, and b is no longer
  // stored, then a, b, c give {X: [a, c]}.
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& id : ids) {
    auto message = store::load_message(*client.store, id);
    // A failed load is skipped like a deleted message or one without a sender, because the cleared
    // state is already saved and must not turn into an error.
    if (!message || !*message || !(*message)->sender) continue;
    out[*(*message)->sender].push_back(id);
  }
  return out;
}

// Blocking, under the contact lock.
Result<void> clear_unread(Messaging& messaging, std::string_view conv) {
  Client& client = messaging.client();
  auto loaded = store::load_contact(*client.store, conv);
  if (!loaded) return loaded.error();
  // Without a contact record there is no unread state to clear, which counts as success.
  if (!*loaded) return {};
  store::Contact& contact = **loaded;
  // Moves the ids out and leaves the record's list empty, so the save below clears it while the
  // receipts can still use them.
  const std::vector<std::string> ids = std::exchange(contact.unread_ids, {});
  // Opening the chat shows its mention too: both flags go together.
  if (ids.empty() && !contact.marked_unread && !contact.mentioned) return {};
  contact.marked_unread = false;
  contact.mentioned = false;
  auto saved = store::save_contact(*client.store, contact);
  if (!saved) return saved.error();
  people::emit_contact(client, contact);
  // A chat that was only marked unread or mentioned has no messages to acknowledge.
  if (ids.empty()) return {};

  if (proto::is_group_id(conv)) {
    auto by_author = ids_by_author(client, ids);
    if (!by_author.empty()) spawn(client, send_read_receipts(messaging.devices, std::move(by_author)));
  } else if (people::account_settings(client).read_receipts) {
    // The task outlives this call, so it gets its own copy of the conversation id, which is only a
    // view here.
    spawn(client, send_read_receipt(messaging.devices, std::string(conv), ids));
  }
  return {};
}

}  // namespace

boost::asio::awaitable<Result<void>> mark_read(Messaging& messaging, std::string conv) {
  co_return co_await change_contacts(messaging.client(), [&] { return clear_unread(messaging, conv); });
}

}  // namespace lumbrio::client::messaging
