#include "apps/desktop/client/account/messaging_hooks.h"

#include "apps/desktop/client/calls/send_to_peer.h"
#include "apps/desktop/client/housekeeping/housekeeping.h"
#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/missing_files.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/people/contact_avatar.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/presence/presence.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/client/stories/download_story.h"

namespace lumbrio::client {

namespace {

messaging::SendStates send_states(Account& account) {
  return {*account.messaging, *account.people, *account.media};
}

}  // namespace

// Each holds the account for the whole pass, which may outlast the caller's reference.
boost::asio::awaitable<void> MessagingHooks::flush_outbox(Client&) {
  if (auto held = account()) co_await messaging::flush_outbox(send_states(*held));
}

boost::asio::awaitable<void> MessagingHooks::finish_send(Client&, std::string message_id) {
  if (auto held = account()) co_await messaging::finish_send(send_states(*held), std::move(message_id));
}

boost::asio::awaitable<void> MessagingHooks::run_housekeeping(std::shared_ptr<Client>) {
  auto held = account();
  if (!held) co_return;
  // The loop holds the states it works on, not the whole account.
  housekeeping::HousekeepingStates states{held->messaging, held->stories, held->schedules};
  held.reset();
  co_await housekeeping::run_housekeeping(std::move(states));
}

void MessagingHooks::scan_missing_files(Client& client) { media::scan_missing_files(*client.store, client.profile_dir); }

boost::asio::awaitable<Result<std::uint32_t>> MessagingHooks::send_to_peer(Client&, std::string peer,
                                                                           std::optional<std::string> device,
                                                                           std::string call_id,
                                                                           proto::CallSignal signal) {
  auto held = account();
  if (!held) co_return fail(DISCARDED_TEXT);  // the account is gone: nothing was sent
  co_return co_await calls::send_to_peer(*held->people, std::move(peer), std::move(device), std::move(call_id),
                                         std::move(signal));
}

boost::asio::awaitable<Result<>> MessagingHooks::download_contact_avatar(Client&, std::string id) {
  // Held for the whole download, which may outlast the caller's reference.
  auto held = account();
  if (!held) co_return fail(DISCARDED_TEXT);  // the account is gone: nothing was downloaded
  co_return co_await people::download_contact_avatar(*held->people, std::move(id));
}

void MessagingHooks::emit_contact(Client& client, const store::Contact& contact) {
  people::emit_contact(client, contact);
}

boost::asio::awaitable<Result<>> MessagingHooks::download_story_media(Client&, std::string story_id) {
  auto held = account();
  if (!held) co_return fail(DISCARDED_TEXT);  // the account is gone: nothing was downloaded
  co_return co_await stories::download_story_media(*held->stories, *held->media, std::move(story_id));
}

boost::asio::awaitable<Result<>> MessagingHooks::download_attachment(Client&, std::string message_id) {
  auto held = account();
  if (!held) co_return fail(DISCARDED_TEXT);  // the account is gone: nothing was downloaded
  co_return co_await media::download_attachment(send_states(*held), std::move(message_id));
}

boost::asio::awaitable<Result<>> MessagingHooks::send_presence(Client&) {
  auto held = account();
  if (!held) co_return Result<>{};  // the account is gone: nothing to publish
  co_return co_await presence::send_presence(*held->presence);
}

void MessagingHooks::on_presence(Client&, const proto::PresenceInfo& info) {
  if (auto held = account()) presence::on_presence(*held->presence, info);
}

}  // namespace lumbrio::client
