#include "apps/desktop/client/edits/deletes.h"

#include "apps/desktop/client/edits/texts.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/clear_conversation.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "proto/group_access.h"
#include "proto/json_writer.h"

namespace lumbrio::client::edits {

namespace asio = boost::asio;

namespace {

// Whether the user may delete other members' messages here, and who gets the
// deletion; a one-to-one chat has no recipient list.
struct Reach {
  bool others = false;
  std::optional<messaging::Recipients> recipients;
};

Result<Reach> reach_of(Client& client, std::string_view conv, bool everyone) {
  Reach reach;
  if (!everyone || !proto::is_group_id(conv)) return reach;
  auto recipients = messaging::group_recipients(client, conv);
  if (!recipients) return recipients.error();
  reach.recipients = std::move(*recipients);
  auto group = messaging::load_group(client, conv);
  if (!group) return group.error();
  const auto me = current_me(client);
  if (*group && me) reach.others = proto::has_admin_right((*group)->state, me->user_id, proto::AdminRight::delete_);
  return reach;
}


// The loop over the ids under the message lock; the ids made tombstones.
Result<std::vector<std::string>> delete_each(Client& client, std::string_view conv, const std::vector<std::string>& ids,
                                             bool everyone, bool others) {
  const auto me = current_me(client);
  std::vector<std::string> tombstones;
  for (const auto& id : ids) {
    auto found = store::load_message(*client.store, id);
    if (!found) return found.error();
    if (!*found || (*found)->conv != conv) continue;
    store::ChatMessage& m = **found;
    if (!everyone) {
      media::remove_attachment_file(client.profile_dir, m.id);
      if (auto deleted = store::delete_message(*client.store, m.id); !deleted) return deleted.error();
      continue;
    }
    if (!(m.from_me || others) || !deletable_for_everyone(m)) continue;
    make_tombstone(client, m, me ? std::optional<std::string>(me->user_id) : std::nullopt);
    if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
    messaging::emit_message(client, events::MSG_UPDATE, m);
    tombstones.push_back(m.id);
  }
  return tombstones;
}

asio::awaitable<Result<void>> refresh(Client& client, const std::string& conv) {
  auto guard = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&] { return messaging::refresh_preview(client, conv); });
}

void emit_cleared(Client& client, std::string_view conv) {
  proto::json::Writer w;
  w.begin_object();
  w.key("conv");
  w.string(conv);
  w.end_object();
  emit_account_event(client, events::CONV_CLEARED, w.str());
}

}  // namespace

bool deletable_for_everyone(const store::ChatMessage& m) {
  return !m.deleted && m.kind != "system" && m.kind != "call";
}

void make_tombstone(Client& client, store::ChatMessage& m, std::optional<std::string> by) {
  if (m.file) media::remove_attachment_file(client.profile_dir, m.id);
  m.deleted = true;
  m.deleted_by = std::move(by);
  m.body.clear();
  m.file.reset();
  m.reply.reset();
  m.reactions.clear();
}

asio::awaitable<Result<void>> delete_messages(messaging::Messaging& messaging, std::string conv,
                                              std::vector<std::string> ids, bool everyone) {
  Client& client = messaging.client();
  auto reach = co_await net::run_blocking(client.blocking, [&] { return reach_of(client, conv, everyone); });
  if (!reach) co_return reach.error();
  if (!ids.empty()) {
    Result<std::vector<std::string>> tombstones = std::vector<std::string>{};
    {
      auto held = co_await messaging.message_lock.lock();
      tombstones = co_await net::run_blocking(
          client.blocking, [&] { return delete_each(client, conv, ids, everyone, reach->others); });
    }
    if (!tombstones) co_return tombstones.error();
    if (everyone && !tombstones->empty()) {
      proto::payload::Delete payload{conv, std::move(*tombstones)};
      auto queued = co_await messaging::enqueue_payload(client, conv, std::move(payload), std::move(reach->recipients));
      if (!queued) co_return queued;
    }
  }
  co_return co_await refresh(client, conv);
}

asio::awaitable<Result<void>> clear_chat(messaging::Messaging& messaging, std::string conv, bool everyone,
                                         bool remove) {
  Client& client = messaging.client();
  if (everyone && proto::is_group_id(conv)) co_return fail(texts::GROUP_CLEAR_ONLY_LOCAL);
  if (everyone) {
    proto::payload::ClearChat payload{conv, now_ms(client), remove};
    auto queued = co_await messaging::enqueue_payload(client, conv, std::move(payload));
    if (!queued) co_return queued;
  }
  co_return co_await clear_conversation_local(client, std::move(conv), CLEAR_ALL, remove);
}

asio::awaitable<Result<void>> clear_conversation_local(Client& client, std::string conv, std::int64_t until,
                                                       bool remove) {
  auto cleared = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    auto ids = store::delete_messages_until(*client.store, conv, until);
    if (!ids) return ids.error();
    for (const auto& id : *ids) media::remove_attachment_file(client.profile_dir, id);
    return {};
  });
  if (!cleared) co_return cleared;
  {
    auto guard = co_await client.contact_lock.lock();
    auto recorded = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
      auto contact = contact_or_default(client, conv);
      if (!contact) return contact.error();
      contact->unread_ids.clear();
      contact->marked_unread = false;
      if (remove) {
        contact->last_body.reset();
        contact->last_ts = 0;
        contact->pinned_at = 0;
        contact->archived = false;
      }
      if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved;
      if (!remove) return messaging::refresh_preview(client, conv);
      people::emit_contact(client, *contact);
      return {};
    });
    if (!recorded) co_return recorded;
  }
  emit_cleared(client, conv);
  co_return Result<void>{};
}

}  // namespace lumbrio::client::edits
