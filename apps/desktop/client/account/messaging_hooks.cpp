#include "apps/desktop/client/account/messaging_hooks.h"

#include "apps/desktop/client/media/missing_files.h"
#include "apps/desktop/client/people/contact_avatar.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"

namespace lumbrio::client {

void MessagingHooks::scan_missing_files(Client& client) { media::scan_missing_files(*client.store, client.profile_dir); }

boost::asio::awaitable<Result<>> MessagingHooks::download_contact_avatar(Client&, std::string id) {
  // Held for the whole download, which may outlast the caller's reference.
  auto held = account();
  if (!held) co_return Result<>{};
  co_return co_await people::download_contact_avatar(*held->people, std::move(id));
}

void MessagingHooks::emit_contact(Client& client, const store::Contact& contact) {
  people::emit_contact(client, contact);
}

}  // namespace lumbrio::client
