/*
 * Reads the chat list and opens single conversations, with the store work of both on the blocking
 * pool. The list is loaded without the contact lock and sorted in memory. Opening loads or creates
 * the record, changes it and saves it, all under that lock, so a concurrent change is not lost.
 */
#include "apps/desktop/client/people/conversations.h"

#include "apps/desktop/client/people/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/skipped_rows.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"

#include <algorithm>

namespace lumbrio::client::people {

boost::asio::awaitable<Result<std::vector<store::Contact>>> conversation_list(Client& client) {
  auto loaded = co_await net::run_blocking(client.blocking, [&] { return store::load_contacts(*client.store); });
  if (!loaded) co_return loaded.error();
  log_skipped(texts::CONTACT_SKIPPED, client, loaded->unreadable_tags);
  auto& list = loaded->contacts;
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.last_ts > b.last_ts; });
  co_return std::move(list);
}

boost::asio::awaitable<Result<store::Contact>> open_conversation(Client& client, std::string user_id,
                                                                 std::optional<std::string> username) {
  const auto me = current_me(client);
  // Checked before the lock and the store are touched, as the own id is needed to tell saved
  // messages from a person.
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  const bool saved_messages = user_id == me->user_id;

  // Held until the coroutine ends, so it covers the whole load, change and save.
  const auto held = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<store::Contact> {
    auto contact = contact_or_default(client, user_id);
    if (!contact) return contact.error();
    if (!saved_messages) {
      // Without a user name from the page, the stored one stays.
      if (username) contact->username = *username;
      contact->trusted = true;
    }
    // Saved messages are stored too, so their record exists after the first opening.
    if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved.error();
    return contact;
  });
}

}  // namespace lumbrio::client::people
