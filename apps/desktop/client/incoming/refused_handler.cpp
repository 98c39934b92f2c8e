// A peer's privacy rule turned the user's payload away: the refused own
// messages turn "failed", and the conversation says why.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "proto/group_access.h"

#include <algorithm>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

constexpr std::string_view GROUPS = "groups";
constexpr std::string_view MESSAGES = "messages";

messaging::SysEvent refusal(const EnvelopeContext& ctx, std::string_view rule) {
  return {.t = "refused", .by = ctx.from_user, .name = std::string(rule)};
}

// Only a group the user is in and the refusing peer is not (it has just left
// or never joined): anyone else could write into any stored group.
asio::awaitable<Result<>> refused_group(Client& client, const EnvelopeContext& ctx, std::string group_id) {
  if (!proto::is_group_id(group_id)) co_return Result<>();
  const auto guard = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<> {
    auto group = messaging::load_group(client, group_id);
    if (!group) return group.error();
    if (!*group || (*group)->left) return {};
    const auto& members = (*group)->state.members;
    if (!proto::find_member(members, ctx.me.user_id) || proto::find_member(members, ctx.from_user)) return {};
    return messaging::add_system_message(client, group_id, refusal(ctx, GROUPS), ctx.ts);
  });
}

asio::awaitable<Result<>> refused_messages(Incoming& incoming, const EnvelopeContext& ctx, std::vector<std::string> ids) {
  Client& client = incoming.client();
  if (ids.size() > MAX_REFUSED_IDS) ids.resize(MAX_REFUSED_IDS);
  {
    const messaging::MessageLock::Guard held = co_await incoming.messaging->message_lock.lock();
    for (auto& id : ids) {
      auto loaded = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, id); });
      if (!loaded) co_return loaded.error();
      if (!*loaded || !(*loaded)->from_me || (*loaded)->conv != ctx.from_user) continue;
      auto failed = co_await messaging::set_message_status_held(client, held, std::move(id),
                                                                std::string(messaging::status::FAILED));
      if (!failed) co_return failed.error();
    }
  }
  const auto guard = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&] {
    return messaging::add_system_message(client, ctx.from_user, refusal(ctx, MESSAGES), ctx.ts);
  });
}

}  // namespace

asio::awaitable<Result<>> handle_refused(Incoming& incoming, const EnvelopeContext& ctx, pl::Refused refused) {
  if (ctx.from_me) co_return Result<>();
  if (refused.kind == GROUPS && refused.group)
    co_return co_await refused_group(incoming.client(), ctx, std::move(*refused.group));
  if (refused.kind == MESSAGES) co_return co_await refused_messages(incoming, ctx, std::move(refused.ids));
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
