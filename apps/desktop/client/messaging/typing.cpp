/*
 * Sends a typing notice to one user, or to the other members of a group one after another, each
 * time through encrypt_for_devices with the ephemeral option. The account and connection tests
 * come first, then the permission check and, for a group, the member list, both through
 * run_blocking.
 */
#include "apps/desktop/client/messaging/typing.h"

#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"
#include "proto/group_access.h"

namespace lumbrio::client::messaging {

boost::asio::awaitable<Result<void>> send_typing(Messaging& messaging, std::string conv) {
  Client& client = messaging.client();
  const auto me = current_me(client);
  if (!me || me->user_id == conv || !is_online(client)) co_return Result<void>{};
  auto allowed = co_await net::run_blocking(client.blocking, [&] { return check_can_send(client, conv); });
  // An error of the check itself ends here as well, as quiet success.
  if (!allowed) co_return Result<void>{};

  Devices& devices = *messaging.devices;
  EncryptOptions options;
  options.ephemeral = true;
  if (!proto::is_group_id(conv)) {
    const proto::Payload typing = proto::payload::Typing{};
    auto sent = co_await encrypt_for_devices(devices, conv, typing, options);
    if (!sent) co_return sent.error();
    co_return Result<void>{};
  }
  auto members = co_await net::run_blocking(client.blocking, [&] { return group_recipients(client, conv); });
  if (!members) co_return members.error();
  // Each member gets this payload singly, so it has to name the group; the one above names no
  // conversation.
  const proto::Payload typing = proto::payload::Typing{conv};
  for (const auto& member : members->value_or(Recipients{})) {
    if (member == me->user_id) continue;
    (void)co_await encrypt_for_devices(devices, member, typing, options);
  }
  co_return Result<void>{};
}

}  // namespace lumbrio::client::messaging
