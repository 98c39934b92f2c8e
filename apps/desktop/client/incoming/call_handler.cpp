// An incoming call signal: whether it rings and whether the "calls" rule
// applies, the ring itself (window, notification; once per caller while it
// rings, never the window during a call) and the delivery to the call
// engine, parked while the account is in the background.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/client/calls/send_to_peer.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/payload_texts.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/people/privacy.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "base/saturating.h"
#include "proto/json_writer.h"

#include <fmt/format.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;
namespace cs = proto::call_signal;

// A signal passes its checks in a fixed order: age, room, ring decision, and the privacy rule
// where the decision asks for it. Only then may it ring and go on to the call engine. An outdated,
// inadmissible or refused signal ends with a plain success, while a failed lookup returns its
// error before delivery. The room is a pointer into the signal, not a copy, so everything that
// reads it has to run before the signal is moved into the CallEvent.
const proto::Room* room_of(const proto::CallSignal& signal) {
  if (const auto* offer = std::get_if<cs::Offer>(&signal)) return offer->room ? &*offer->room : nullptr;
  if (const auto* invite = std::get_if<cs::Invite>(&signal)) return &invite->room;
  if (const auto* roster = std::get_if<cs::Roster>(&signal)) return &roster->room;
  return nullptr;
}

// Both ring and ask_privacy may end in a ring, but ask_privacy first needs the "calls" rule to
// allow the sender. With deliver the signal is passed on without ringing.
enum class Route { deliver, ring, ask_privacy };

struct Decision {
  Route route = Route::deliver;
  bool video = false;
};

// Only an Offer or an Invite from someone else can ring. The user's own signals and every other
// kind get the default Decision, which is deliver without video.
Decision decide(const EnvelopeContext& ctx, const proto::CallSignal& signal) {
  if (ctx.from_me) return {};
  if (const auto* offer = std::get_if<cs::Offer>(&signal)) {
    // An offer whose room already lists two participants is delivered quietly. With one
    // participant, or no room at all, it is treated as a new call and goes to the privacy
    // question.
    if (offer->room && offer->room->participants.size() >= 2) return {};
    return {Route::ask_privacy, offer->video};
  }
  // A group invite rings without the privacy question, because room_admitted has by then checked
  // the group for this sender. An invite without a group is held to the "calls" rule like a direct
  // offer.
  if (const auto* invite = std::get_if<cs::Invite>(&signal))
    return {invite->room.group ? Route::ring : Route::ask_privacy, invite->video};
  return {};
}

// Ignored when the room is too large or names a group the sender and the
// user are not both in. Blocking.
Result<bool> room_admitted(Client& client, const EnvelopeContext& ctx, const proto::Room* room) {
  if (!room) return true;
  // A room of exactly MAX_ROOM_PARTICIPANTS is still admitted.
  if (room->participants.size() > MAX_ROOM_PARTICIPANTS) return false;
  // Without a group there is no membership to look up, and the user's own devices are not checked
  // against it, so neither case reads the store.
  if (!room->group || ctx.from_me) return true;
  auto group = messaging::load_group_for_sender(client, ctx.me.user_id, ctx.from_user, *room->group);
  if (!group) return group.error();
  return group->has_value();
}

struct RingText {
  std::string title;
  std::string body;
};

// Blocking.
Result<RingText> ring_text(Client& client, const std::string& caller, const std::optional<std::string>& group,
                           bool video) {
  auto record = contact_or_default(client, caller);
  if (!record) return record.error();
  const std::string name = display_name(*record);
  if (group) {
    // A group with no stored record falls through to the one-to-one wording below, so the
    // notification still names the caller.
    auto conv = store::load_contact(*client.store, *group);
    if (!conv) return conv.error();
    if (*conv)
      return RingText{display_name(**conv), fmt::format(fmt::runtime(texts::GROUP_CALL_STARTED.shown()), name,
                                                        (video ? texts::VIDEO : texts::VOICE).shown())};
  }
  return RingText{name, std::string((video ? texts::INCOMING_VIDEO_CALL : texts::INCOMING_VOICE_CALL).shown())};
}

void bring_window_forward(MainWindow& window) {
  if (!window.is_open()) return;
  window.show();
  window.restore();
  window.request_critical_attention();
}

// The "privacy" hangup to the calling device alone; its outcome is dropped.
void refuse_call(Incoming& incoming, const EnvelopeContext& ctx, std::string call_id) {
  // The lambda captures nothing and takes all it needs as parameters by value. These live in the
  // coroutine frame, so the task can outlast both this call and the caller's ctx.
  spawn(incoming.client(),
        [](std::shared_ptr<people::People> people, std::string peer, std::string device,
           std::string call_id) -> asio::awaitable<void> {
          proto::CallSignal hangup = cs::Hangup{std::string(texts::PRIVACY_HANGUP_REASON)};
          (void)co_await calls::send_to_peer(*people, std::move(peer), std::move(device), std::move(call_id),
                                             std::move(hangup));
        }(incoming.groups->people, ctx.from_user, ctx.from_device, std::move(call_id)));
}

std::string json_string(std::string_view text) {
  proto::json::Writer w;
  w.string(text);
  return std::move(w).take();
}

// `rings`: the account-ring that switches the front end to a background account.
void deliver(Incoming& incoming, calls::CallEvent event, bool rings) {
  Client& client = incoming.client();
  // An active account gets the event at once. Otherwise it is parked with the current time, and
  // the front end hears of the account only if the call rings.
  if (client.active.load()) {
    emit_account_event(client, events::CALL, calls::call_event_json(event));
    return;
  }
  (void)incoming.calls->parked.park(now_ms(client), std::move(event));
  // Even when the list is full: the front end may still switch to the account.
  if (rings) client.app_handle->emit(events::ACCOUNT_RING, json_string(client.profile));
}

}  // namespace

asio::awaitable<Result<>> handle_call(Incoming& incoming, const EnvelopeContext& ctx, pl::Call call) {
  Client& client = incoming.client();
  // A signal exactly CALL_MAX_AGE_MS old still goes on; an older one is dropped without an error.
  if (saturating_sub(now_ms(client), ctx.ts) > CALL_MAX_AGE_MS) co_return Result<>();
  const proto::Room* room = room_of(call.signal);
  // The lambda borrows this coroutine's locals, which stay in place while it is suspended waiting
  // for the result.
  auto admitted = co_await net::run_blocking(client.blocking, [&] { return room_admitted(client, ctx, room); });
  if (!admitted) co_return admitted.error();
  if (!*admitted) co_return Result<>();

  const Decision decision = decide(ctx, call.signal);
  if (decision.route == Route::ask_privacy) {
    const bool allowed =
        co_await net::run_blocking(client.blocking, [&] { return people::privacy_allows(client, "calls", ctx.from_user); });
    if (!allowed) {
      refuse_call(incoming, ctx, call.call_id);
      log().info(fmt::runtime(texts::CALL_REFUSED), ctx.from_user);
      co_return Result<>();
    }
  }
  // The ring state is asked only for routes that may ring, and only after privacy has allowed the
  // caller. A quiet signal or a refused caller therefore never counts as that caller's ring.
  const calls::Ring ring = decision.route == Route::deliver
                               ? calls::Ring::quiet
                               : incoming.calls->rings.ring(ctx.from_user, client.clock->steady_ms(),
                                                             calls::CALL_GOING_ON.load());
  const bool rings = ring != calls::Ring::quiet;
  if (rings) {
    // Only raise touches the window. Any other result that is not quiet still shows the
    // notification and can emit the account ring.
    if (ring == calls::Ring::raise) bring_window_forward(*client.main_window);
    const std::optional<std::string> group = room ? room->group : std::nullopt;
    auto text = co_await net::run_blocking(client.blocking,
                                           [&] { return ring_text(client, ctx.from_user, group, decision.video); });
    if (!text) co_return text.error();
    notify_for_account(client, text->title, text->body, NoticeKind::call);
  }
  // This comes last because it moves the signal that room points into.
  deliver(incoming,
          calls::CallEvent{ctx.from_user, ctx.from_device, std::move(call.call_id), std::move(call.signal), ctx.from_me},
          rings);
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
