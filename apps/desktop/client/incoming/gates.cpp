// Sender gates.
#include "apps/desktop/client/incoming/gates.h"

#include "apps/desktop/client/people/privacy.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/contacts.h"
#include "proto/group_access.h"

namespace lumbrio::client::incoming {
namespace {

namespace pl = proto::payload;

// The gate asks its questions from cheapest to most specific: exempt payloads pass first, then a
// blocked sender is dropped, and only then is the "messages" rule consulted. Whether a denied
// payload is refused or dropped depends on whether it carries an id that the sender can be told. A
// call counts as a group payload only through the group named in its room.
bool has_room_group(const proto::CallSignal& signal) {
  namespace cs = proto::call_signal;
  if (const auto* offer = std::get_if<cs::Offer>(&signal)) return offer->room && offer->room->group;
  if (const auto* invite = std::get_if<cs::Invite>(&signal)) return invite->room.group.has_value();
  if (const auto* roster = std::get_if<cs::Roster>(&signal)) return roster->room.group.has_value();
  return false;
}

// The kinds the "messages" rule decides for a stranger.
bool needs_message_permission(const proto::Payload& payload) {
  // Kinds left out here, such as votes and calls, pass once the sender is not blocked; handle_call
  // applies the separate "calls" rule itself.
  return std::holds_alternative<pl::Text>(payload) || std::holds_alternative<pl::Pack>(payload) ||
         std::holds_alternative<pl::File>(payload) || std::holds_alternative<pl::Timer>(payload) ||
         std::holds_alternative<pl::Opened>(payload) || std::holds_alternative<pl::Delete>(payload) ||
         std::holds_alternative<pl::Edit>(payload) || std::holds_alternative<pl::React>(payload) ||
         std::holds_alternative<pl::Typing>(payload) || std::holds_alternative<pl::ClearChat>(payload);
}

}  // namespace

bool is_group_payload(const proto::Payload& payload) {
  return std::visit(
      [](const auto& p) -> bool {
        using P = std::decay_t<decltype(p)>;
        // The branches are chosen at compile time because the kinds differ in their fields: here
        // `to` is optional, and a call has none that is read.
        if constexpr (std::is_same_v<P, pl::Typing>) {
          return p.to && proto::is_group_id(*p.to);
        } else if constexpr (std::is_same_v<P, pl::Call>) {
          return has_room_group(p.signal);
        } else if constexpr (std::is_same_v<P, pl::Text> || std::is_same_v<P, pl::Pack> ||
                             std::is_same_v<P, pl::File> || std::is_same_v<P, pl::Vote> ||
                             std::is_same_v<P, pl::Timer> || std::is_same_v<P, pl::Opened> ||
                             std::is_same_v<P, pl::Delete> || std::is_same_v<P, pl::Edit> ||
                             std::is_same_v<P, pl::React>) {
          return proto::is_group_id(p.to);
        } else {
          // ClearChat ends up here even when it names a group, so one from another user still
          // meets the gates; its handler then ignores it.
          return false;
        }
      },
      payload);
}

bool skips_gates(const EnvelopeContext& ctx, const proto::Payload& payload) {
  return ctx.from_me || std::holds_alternative<pl::GroupUpdate>(payload) || is_group_payload(payload);
}

Result<Gate> sender_gate(Client& client, const EnvelopeContext& ctx, const proto::Payload& payload) {
  if (skips_gates(ctx, payload)) return Gate::pass;
  auto record = store::load_contact(*client.store, ctx.from_user);
  if (!record) return record.error();
  // A sender with no stored record cannot be blocked and goes on to the privacy question.
  if (*record && (*record)->blocked) return Gate::drop;
  // The privacy rules are read only for the kinds that need permission.
  if (!needs_message_permission(payload) || people::privacy_allows(client, "messages", ctx.from_user))
    return Gate::pass;
  // A denied text is refused because it has an id to name, while a denied typing signal or
  // reaction is dropped silently.
  return refusable_id(payload) ? Gate::refuse : Gate::drop;
}

std::optional<std::string> refusable_id(const proto::Payload& payload) {
  if (const auto* text = std::get_if<pl::Text>(&payload)) return text->id;
  if (const auto* pack = std::get_if<pl::Pack>(&payload)) return pack->id;
  if (const auto* file = std::get_if<pl::File>(&payload)) return file->id;
  return std::nullopt;
}

}  // namespace lumbrio::client::incoming
