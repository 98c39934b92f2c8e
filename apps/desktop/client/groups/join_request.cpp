/*
 * Asks an invite's inviter to let the user into a group. It refuses if the user is already a
 * member, makes sure the inviter has a contact record, and then queues the request with the
 * invite's token to them.
 */
#include "apps/desktop/client/groups/join_request.h"

#include "apps/desktop/client/groups/texts.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/session/contact_change.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "proto/group_access.h"

namespace lumbrio::client::groups {

boost::asio::awaitable<Result<void>> ask_to_join(Groups& groups, JoinInvite invite) {
  Client& client = groups.client();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);

  auto group = co_await net::run_blocking(client.blocking, [&] { return messaging::load_group(client, invite.group); });
  if (!group) co_return group.error();
  // A group that was left, or whose stored state doesn't list the user, passes, so it can be
  // joined again.
  if (*group && !(*group)->left && proto::find_member((*group)->state.members, me->user_id))
    co_return fail(texts::ALREADY_MEMBER);

  auto inviter = co_await change_contacts(client, [&]() -> Result<void> {
    auto found = store::load_contact(*client.store, invite.inviter);
    if (!found) return found.error();
    // An existing record is left untouched; otherwise a bare one with just the id is saved.
    if (*found) return {};
    store::Contact contact;
    contact.user_id = invite.inviter;
    return store::save_contact(*client.store, contact);
  });
  if (!inviter) co_return inviter.error();

  proto::payload::JoinRequest request{invite.group, invite.token};
  co_return co_await messaging::enqueue_payload(client, invite.inviter, std::move(request));
}

}  // namespace lumbrio::client::groups
