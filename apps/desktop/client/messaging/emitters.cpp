// Messaging's emitters.
#include "apps/desktop/client/messaging/emitters.h"

#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/session/events.h"
#include "proto/json_writer.h"

namespace lumbrio::client::messaging {
namespace {

namespace json = proto::json;

void text_member(json::Writer& w, std::string_view key, std::string_view value) {
  w.key(key);
  w.string(value);
}

}  // namespace

// The page gets the view that message_view builds, not the stored record itself.
void emit_message(Client& client, std::string_view event, const store::ChatMessage& message) {
  emit_account_event(client, event, message_view_json(message_view(message)));
}

// ts goes along with the status because apply_status can replace both in one change, and a change
// of ts alone is announced here too.
void emit_status(Client& client, const store::ChatMessage& message) {
  json::Writer w;
  w.begin_object();
  text_member(w, "id", message.id);
  text_member(w, "conv", message.conv);
  text_member(w, "status", message.status);
  w.key("ts");
  w.i64(message.ts);
  w.end_object();
  emit_account_event(client, events::STATUS, w.str());
}

// The nullopt stands for an event that has no payload at all, unlike a payload of null or an empty
// object.
void emit_signal(Client& client, std::string_view event) { emit_account_event(client, event, std::nullopt); }

void emit_typing(Client& client, std::string_view conv, std::optional<std::string_view> user) {
  json::Writer w;
  w.begin_object();
  text_member(w, "conv", conv);
  // The key is written in both cases, so an unknown user reaches the page as null and not as a
  // missing member.
  w.key("user");
  if (user) w.string(*user);
  else w.null();
  w.end_object();
  emit_account_event(client, events::TYPING, w.str());
}

// The conversation is sent beside the message id, so a listener can place the transfer without
// looking the message up.
void emit_progress(Client& client, std::string_view message_id, std::string_view conv, std::uint64_t done,
                   std::uint64_t total) {
  json::Writer w;
  w.begin_object();
  text_member(w, "id", message_id);
  text_member(w, "conv", conv);
  w.key("done");
  w.u64(done);
  w.key("total");
  w.u64(total);
  w.end_object();
  emit_account_event(client, events::PROGRESS, w.str());
}

}  // namespace lumbrio::client::messaging
