// Store work goes to the blocking pool in one trip per step; a message's
// load-change-save holds the message lock, a contact's the contact lock.
#include "apps/desktop/main/bridge/inline_commands.h"

#include "apps/desktop/client/calls/call_log.h"
#include "apps/desktop/client/edits/polls.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/once/forward_message.h"
#include "apps/desktop/client/session/contact_change.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/client/stories/story_view.h"
#include "apps/desktop/main/bridge/invite_link.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "base/saturating.h"
#include "proto/group_access.h"
#include "proto/json_writer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace messaging = client::messaging;

constexpr std::int64_t STORY_LIST_MAX_AGE_MS = 86'399'999;

Answer view_answer(const messaging::MessageView& view) { return Answer::json(messaging::message_view_json(view)); }

bool may_react(const store::ChatMessage& m) { return !m.deleted && m.kind != "call" && m.kind != "system"; }

}  // namespace

asio::awaitable<Answer> vote(Call& call) {
  auto view = co_await client::edits::close_poll(*call.account->messaging, call.args.get<std::string>(0),
                                                 call.args.get<std::vector<std::uint8_t>>(1), call.args.get<bool>(2));
  if (!view) co_return error_of(view);
  co_return view_answer(*view);
}

asio::awaitable<Answer> react(Call& call) {
  const auto& id = call.args.get<std::string>(0);
  const auto* given = call.args.find<std::string>(1);
  const std::optional<std::string> emoji = given && !given->empty() ? std::optional(*given) : std::nullopt;
  auto& client = *call.client;
  auto& messaging = *call.account->messaging;
  const auto me = client::current_me(client);
  if (!me) co_return Answer::error(std::string(client::NOT_REGISTERED_TEXT));

  auto change = [&]() -> asio::awaitable<Result<store::ChatMessage>> {
    const auto held = co_await messaging.message_lock.lock();
    co_return co_await net::run_blocking(client.blocking, [&]() -> Result<store::ChatMessage> {
      auto found = store::load_message(*client.store, id);
      if (!found) return found.error();
      if (!*found) return fail(client::texts::NO_MESSAGE);
      store::ChatMessage& m = **found;
      if (!may_react(m)) return fail(NOT_REACTABLE_TEXT);
      if (auto member = messaging::group_recipients(client, m.conv); !member) return member.error();
      if (emoji) m.reactions[me->user_id] = *emoji;
      else m.reactions.erase(me->user_id);
      if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
      return std::move(m);
    });
  };
  auto changed = co_await change();
  if (!changed) co_return error_of(changed);
  const store::ChatMessage& m = *changed;

  // Taken again: the membership may have changed since the lock was let go.
  auto recipients =
      co_await net::run_blocking(client.blocking, [&] { return messaging::group_recipients(client, m.conv); });
  if (!recipients) co_return error_of(recipients);
  proto::payload::React payload{m.conv, m.id, emoji};
  auto queued = co_await messaging::enqueue_payload(client, m.conv, std::move(payload), std::move(*recipients));
  if (!queued) co_return error_of(queued);
  co_return view_answer(messaging::message_view(m));
}

asio::awaitable<Answer> stories(Call& call) {
  auto& client = *call.client;
  const auto me = client::current_me(client);
  const std::string own = me ? me->user_id : std::string();
  const std::int64_t now = std::max<std::int64_t>(client::now_ms(client), 0);
  auto list = co_await net::run_blocking(client.blocking, [&] { return client::stories::load_stories(*client.store); });
  if (!list) co_return error_of(list);

  proto::json::Writer w = proto::json::Writer::secret(512 * (list->size() + 1));
  w.begin_array();
  for (const auto& story : *list) {
    if (saturating_sub(now, story.ts) > STORY_LIST_MAX_AGE_MS) continue;
    auto view = client::stories::story_view(story);
    view.mine = story.author == own;
    client::stories::write_story_view(w, view);
  }
  w.end_array();
  co_return Answer::json(std::move(w).take());
}

asio::awaitable<Answer> join_by_link(Call& call) {
  auto link = parse_invite_link(call.args.get<std::string>(0));
  if (!link) co_return error_of(link);
  auto& client = *call.client;
  const auto me = client::current_me(client);
  if (!me) co_return Answer::error(std::string(client::NOT_REGISTERED_TEXT));

  auto group = co_await net::run_blocking(client.blocking, [&] { return messaging::load_group(client, link->group); });
  if (!group) co_return error_of(group);
  if (*group && !(*group)->left && proto::find_member((*group)->state.members, me->user_id))
    co_return Answer::error(std::string(ALREADY_MEMBER_TEXT));

  // The conversation with the inviter must exist for the request to be sent.
  auto inviter = co_await client::change_contacts(client, [&]() -> Result<void> {
    auto found = store::load_contact(*client.store, link->inviter);
    if (!found) return found.error();
    if (*found) return {};
    store::Contact contact;
    contact.user_id = link->inviter;
    return store::save_contact(*client.store, contact);
  });
  if (!inviter) co_return error_of(inviter);

  proto::payload::JoinRequest request{link->group, link->token};
  auto queued = co_await messaging::enqueue_payload(client, link->inviter, std::move(request));
  if (!queued) co_return error_of(queued);
  co_return Answer::json(proto::json::to_json(link->name));
}

asio::awaitable<Answer> delete_call_records(Call& call) {
  auto& client = *call.client;
  auto& state = *call.account->calls;
  const auto& ids = call.args.get<std::vector<std::string>>(0);
  auto deleted =
      co_await net::run_blocking(client.blocking, [&] { return client::calls::delete_call_records(client, state, ids); });
  if (!deleted) co_return error_of(deleted);
  co_return Answer::null();
}

asio::awaitable<Answer> forward_message(Call& call) {
  auto& account = *call.account;
  const messaging::SendStates states{*account.messaging, *account.people, *account.media};
  auto view = co_await client::once::forward_message(states, call.args.get<std::string>(0),
                                                     call.args.get<std::string>(1));
  if (!view) co_return error_of(view);
  co_return view_answer(*view);
}

}  // namespace lumbrio::bridge
