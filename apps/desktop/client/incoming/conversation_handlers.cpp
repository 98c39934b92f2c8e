// Incoming payloads about a whole conversation: a peer typing, the
// disappearing-messages timer, and a clear of the chat.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/edits/deletes.h"
#include "apps/desktop/client/incoming/landing.h"
#include "apps/desktop/client/messaging/disappear_timer.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "base/saturating.h"
#include "proto/group_access.h"

namespace lumbrio::client::incoming {

namespace asio = boost::asio;
namespace pl = proto::payload;

// Each handler settles which conversation the payload belongs to before it acts. Typing is only
// emitted and never stored, a timer is checked and then saved under the contact lock, and a clear
// is handed to the edits code. Payloads that do not apply end in success, so errors are left for
// failed work.
asio::awaitable<Result<>> handle_typing(Incoming& incoming, const EnvelopeContext& ctx, pl::Typing typing) {
  Client& client = incoming.client();
  if (ctx.from_me || saturating_sub(now_ms(client), ctx.ts) >= TYPING_WINDOW_MS) co_return Result<>();
  // Outside a group the sender is the conversation, so no separate typist is named. In a group the
  // landing gives the conversation and the sender is passed as the one typing.
  if (!typing.to || !proto::is_group_id(*typing.to)) {
    messaging::emit_typing(client, ctx.from_user, std::nullopt);
    co_return Result<>();
  }
  auto at = co_await net::run_blocking(client.blocking, [&] { return landing_of(client, ctx, *typing.to); });
  if (!at) co_return at.error();
  if (*at) messaging::emit_typing(client, (*at)->conv, ctx.from_user);
  co_return Result<>();
}

asio::awaitable<Result<>> handle_timer(Incoming& incoming, const EnvelopeContext& ctx, pl::Timer timer) {
  Client& client = incoming.client();
  // A duration outside the accepted choices is ignored before the store is read.
  if (!messaging::is_disappear_choice(timer.secs)) co_return Result<>();
  auto at = co_await net::run_blocking(client.blocking, [&]() -> Result<std::optional<Landing>> {
    auto found = landing_of(client, ctx, timer.to);
    if (!found || !*found) return found;
    // A timer that lands in the conversation under the user's own id is ignored.
    if ((*found)->conv == ctx.me.user_id) return std::nullopt;
    const auto& group = (*found)->group;
    // The admin check applies only while the group restricts editing to admins; otherwise any
    // sender whose payload lands there may set the timer.
    if (group && group->state.only_admins_edit && !proto::is_admin(group->state.members, ctx.from_user))
      return std::nullopt;
    return found;
  });
  if (!at || !*at) co_return at ? Result<>() : Result<>(at.error());
  // The lock spans the load, the comparison and the save, so another holder cannot change the
  // contact in between and have its change overwritten.
  const auto guard = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<> {
    auto contact = contact_or_default(client, (*at)->conv);
    if (!contact) return contact.error();
    // A timer that is already set returns before the save, so a repeated payload adds no second
    // system message.
    if (contact->disappear == timer.secs) return {};
    contact->disappear = timer.secs;
    if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved.error();
    return messaging::add_system_message(client, (*at)->conv,
                                         {.t = "timer", .by = ctx.from_user, .secs = timer.secs}, ctx.ts);
  });
}

asio::awaitable<Result<>> handle_clear_chat(Incoming& incoming, const EnvelopeContext& ctx, pl::ClearChat clear) {
  // A group is cleared only by the user's own devices; no member clears it for the others.
  if (proto::is_group_id(clear.to) && !ctx.from_me) co_return Result<>();
  const std::string conv = messaging::incoming_conv_id(ctx.from_me, ctx.from_user, clear.to);
  co_return co_await edits::clear_conversation_local(incoming.client(), conv, ctx.ts, clear.remove);
}

}  // namespace lumbrio::client::incoming
