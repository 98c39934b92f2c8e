// The outbox flush and its producers' helpers.
#include "apps/desktop/client/messaging/outbox.h"

#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/messaging_log.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/disk_full.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/transaction.h"
#include "base/saturating.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace lumbrio::client::messaging {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

template <class Kind, class... Kinds>
constexpr bool one_of = (std::is_same_v<Kind, Kinds> || ...);

// One-to-one kinds that also go to the user's other devices, so they show
// the same conversation.
bool own_device_copy(const proto::Payload& payload) {
  return std::visit(
      [](const auto& kind) {
        return one_of<std::decay_t<decltype(kind)>, pl::Text, pl::Timer, pl::Delete, pl::Edit, pl::React,
                      pl::ClearChat, pl::File>;
      },
      payload);
}

// One-to-one kinds whose delivery makes the peer trusted.
bool earns_trust(const proto::Payload& payload) {
  return std::visit(
      [](const auto& kind) { return one_of<std::decay_t<decltype(kind)>, pl::Text, pl::Pack, pl::File>; },
      payload);
}

void remove_all(std::vector<std::string>& ids, std::string_view id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

asio::awaitable<void> delete_row(Client& client, std::string id) {
  (void)co_await net::run_blocking(client.blocking, [&] { return store::outbox_delete(*client.store, id); });
}

// The row goes in the same transaction that gives its message the outcome:
// a kill in between would leave a message "sending" that nothing sends.
// False when the disk was too full to record it: the row stays for a retry.
asio::awaitable<bool> settle(Messaging& messaging, const std::string& row_id,
                             const std::optional<std::string>& message_id, std::string_view status,
                             std::optional<std::int64_t> server_ts = std::nullopt) {
  Client& client = messaging.client();
  if (!message_id) {
    auto dropped = co_await net::run_blocking(client.blocking, [&] { return store::outbox_delete(*client.store, row_id); });
    co_return dropped || !store::is_disk_full(dropped.error());
  }
  store::TransactionStep drop = [&] { return store::outbox_delete(*client.store, row_id); };
  auto settled = co_await settle_message_status(messaging, *message_id, std::string(status), server_ts, std::move(drop));
  co_return settled || !store::is_disk_full(settled.error());
}

// "failed" for an own message that has not left "sending": one that reached
// anyone, in this pass or an earlier one, keeps its status.
asio::awaitable<void> fail_if_sending(Messaging& messaging, std::string id) {
  Client& client = messaging.client();
  const MessageLock::Guard held = co_await messaging.message_lock.lock();
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, id); });
  if (!found || !*found || !(*found)->from_me || (*found)->status != status::SENDING) co_return;
  (void)co_await set_message_status_held(client, held, std::move(id), std::string(status::FAILED));
}

// Rows that do not open are skipped; each is told once per run, and the
// message it carried, which can never leave from it, fails so that a retry
// queues it afresh.
asio::awaitable<void> set_aside(Messaging& messaging, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    const bool first = messaging.unreadable_rows_told.with([&](TextSet& told) { return told.insert(id).second; });
    if (first) log().warn(fmt::runtime(texts::OUTBOX_UNREADABLE), id);
    co_await fail_if_sending(messaging, id);
  }
}

// `disk_full`: the pass ends and is tried again once the disk may have room.
enum class Outcome { done, stopped, disk_full };

asio::awaitable<Outcome> send_one_to_one(SendStates states, const std::string& row_id, const store::OutboxItem& item) {
  Client& client = states.messaging.client();
  // A profile that does not reach the peer fails the send: it must go first.
  auto profile = co_await people::push_profile(states.people, item.peer);
  Result<proto::response::Sent> sent = fail("");
  if (!profile) {
    sent = profile.error();
  } else {
    EncryptOptions options;
    options.include_own = own_device_copy(item.payload);
    sent = co_await encrypt_for_devices(*states.messaging.devices, item.peer, item.payload, std::move(options));
  }
  if (sent) {
    if (earns_trust(item.payload)) co_await people::mark_trusted(states.people, item.peer);
    if (!co_await settle(states.messaging, row_id, item.message_id, status::SENT, sent->ts)) co_return Outcome::disk_full;
    co_return Outcome::done;
  }
  if (!is_online(client)) co_return Outcome::stopped;
  log().warn(fmt::runtime(texts::SEND_FAILED), sent.error().for_log());
  if (store::is_disk_full(sent.error())) co_return Outcome::disk_full;
  if (!co_await settle(states.messaging, row_id, item.message_id, status::FAILED)) co_return Outcome::disk_full;
  co_return Outcome::done;
}

// The members in serving order: the others as listed, once each, then the
// user's other devices.
std::vector<std::string> serving_order(const std::vector<std::string>& recipients, std::string_view own_id) {
  std::vector<std::string> order;
  bool own = false;
  for (const auto& member : recipients) {
    if (member == own_id)
      own = true;
    else if (std::find(order.begin(), order.end(), member) == order.end())
      order.push_back(member);
  }
  if (own) order.emplace_back(own_id);
  return order;
}

asio::awaitable<Outcome> send_group_row(SendStates states, const std::string& row_id, store::OutboxItem item,
                                        const std::string& own_id) {
  Client& client = states.messaging.client();
  bool attempted = false;
  bool succeeded = false;
  for (const auto& member : serving_order(*item.recipients, own_id)) {
    if (!is_online(client)) co_return Outcome::stopped;
    Result<void> served;
    if (member == own_id) {
      served = co_await send_to_own_device(*states.messaging.devices, item.payload, false);
    } else {
      attempted = true;
      (void)co_await people::push_profile(states.people, member);
      auto sent = co_await encrypt_for_devices(*states.messaging.devices, member, item.payload);
      if (sent && !succeeded) {
        succeeded = true;
        // At once: a drop later in the walk must not leave it looking unsent.
        if (item.message_id)
          (void)co_await set_message_status(states.messaging, *item.message_id, std::string(status::SENT), sent->ts);
      }
      if (!sent) served = sent.error();
    }
    if (!served) {
      if (!is_online(client)) co_return Outcome::stopped;
      if (store::is_disk_full(served.error())) co_return Outcome::disk_full;
      log().warn(fmt::runtime(texts::GROUP_MEMBER_SEND_FAILED), served.error().for_log());
    }
    remove_all(*item.recipients, member);
    (void)co_await net::run_blocking(client.blocking,
                                     [&] { return store::outbox_update(*client.store, row_id, item); });
  }
  if (!attempted) {
    if (!co_await settle(states.messaging, row_id, item.message_id, status::SENT)) co_return Outcome::disk_full;
    co_return Outcome::done;
  }
  // "sent" came with the first member reached; none reached: "failed",
  // unless an earlier pass reached someone. A kill between the row's removal
  // and that leaves "sending" without a row, which the start-up sweep fails
  // all the same.
  co_await delete_row(client, row_id);
  if (!succeeded && item.message_id) co_await fail_if_sending(states.messaging, *item.message_id);
  co_return Outcome::done;
}

asio::awaitable<Result<std::vector<std::uint8_t>>> read_sealed_file(Client& client, const std::string& message_id) {
  auto path = media::attachment_file_path(client.profile_dir, message_id);
  if (!path) co_return path.error();
  auto bytes = co_await net::run_blocking(client.blocking, [&] { return store::read_secret_file(*path); });
  if (!bytes) co_return bytes.error();
  co_return std::vector<std::uint8_t>(bytes->span().begin(), bytes->span().end());
}

// A file message as stored now still waits to go: not gone, not deleted, an
// attachment still, and "sending".
bool still_to_send(const std::optional<store::ChatMessage>& m) {
  return m && !m->deleted && m->file && m->status == status::SENDING;
}

// Blocking, in one transaction under the message lock: the message as stored
// now, with the blob uploaded for it, queued, and its pending upload gone. One
// deleted or sent meanwhile is not queued. The queued message, if any.
Result<std::optional<store::ChatMessage>> queue_file(SendStates states, const std::string& id,
                                                     const std::optional<std::string>& blob) {
  Client& client = states.messaging.client();
  store::Transaction tx(*client.store);
  if (!tx.begun()) return tx.begun().error();
  auto found = store::load_message(*client.store, id);
  if (!found) return found.error();
  std::optional<store::ChatMessage> queued;
  if (still_to_send(*found)) {
    store::ChatMessage& m = **found;
    if (blob) m.file->r.blob = *blob;
    const ChannelName channel = m.ch ? ChannelName(*m.ch) : std::nullopt;
    auto recipients = channel_recipients(client, m.conv, channel);
    if (!recipients) return recipients.error();
    const store::OutboxItem item{m.conv, file_payload(m), id, std::move(*recipients)};
    if (auto inserted = store::outbox_insert(*client.store, id, item); !inserted) return inserted.error();
    // A view-once file keeps no copy here once queued.
    if (m.once) m.file->local = false;
    if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
    queued = std::move(m);
  }
  auto listed = states.media.pending_uploads.change(*client.store, id, media::PendingUploads::Change::remove);
  if (!listed) return listed.error();
  if (auto committed = tx.commit(); !committed) return committed.error();
  return queued;
}

// Upload when needed, then queue. A message no longer "sending" needs neither.
asio::awaitable<Result<void>> upload_and_queue(SendStates states, const std::string& id) {
  Client& client = states.messaging.client();
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, id); });
  if (!found) co_return found.error();
  if (!*found) co_return fail(texts::NO_MESSAGE);
  if ((*found)->status == status::SENDING && !(*found)->deleted && !(*found)->file)
    co_return fail(media::NO_FILE_TEXT);

  std::optional<std::string> blob;
  if (still_to_send(*found) && (*found)->file->r.blob.empty()) {
    auto sealed = co_await read_sealed_file(client, id);
    if (!sealed) co_return sealed.error();
    media::ProgressTarget progress{id, (*found)->conv};
    auto uploaded = co_await media::upload_blob(client, *sealed, std::move(progress));
    if (!uploaded) co_return uploaded.error();
    blob = std::move(*uploaded);
  }

  Result<std::optional<store::ChatMessage>> queued = Error();
  {
    const MessageLock::Guard held = co_await states.messaging.message_lock.lock();
    queued = co_await net::run_blocking(client.blocking, [&] { return queue_file(states, id, blob); });
  }
  if (!queued) co_return queued.error();
  if (*queued && (*queued)->once) {
    media::remove_attachment_file(client.profile_dir, id);
    emit_message(client, events::MSG_UPDATE, **queued);
  }
  co_return Result<void>();
}

// Keeps a message in the in-progress set while it lives.
class Finishing {
 public:
  Finishing(Messaging& messaging, std::string id) : messaging_(messaging), id_(std::move(id)) {
    owned_ = messaging_.finishing_sends.with([&](TextSet& ids) { return ids.insert(id_).second; });
  }
  ~Finishing() { release(); }
  Finishing(const Finishing&) = delete;
  Finishing& operator=(const Finishing&) = delete;
  bool owned() const { return owned_; }
  void release() {
    if (owned_) messaging_.finishing_sends.with([&](TextSet& ids) { ids.erase(id_); });
    owned_ = false;
  }

 private:
  Messaging& messaging_;
  std::string id_;
  bool owned_ = false;
};

}  // namespace

std::optional<std::uint32_t> ttl_of(const store::ChatMessage& message) {
  if (!message.expires_at) return std::nullopt;
  return std::max<std::uint32_t>(1, clamp_to_u32(saturating_sub(*message.expires_at, message.ts) / 1000));
}

proto::payload::File file_payload(const store::ChatMessage& message) {
  pl::File file;
  file.id = message.id;
  file.to = message.conv;
  if (message.file) file.file = message.file->r;
  if (!message.body.empty()) file.caption = message.body;
  file.ts = message.ts;
  file.ttl = ttl_of(message);
  file.once = message.once;
  file.ch = message.ch;
  return file;
}

void start_flush(Client& client) { spawn(client, client.hooks->flush_outbox(client)); }

void retry_flush_later(Messaging& messaging) {
  Client& client = messaging.client();
  if (messaging.flush_retry_armed->exchange(true)) return;
  log().warn(fmt::runtime(texts::OUTBOX_DISK_FULL), store::DISK_FULL_RETRY.count());
  spawn(client, [](Client& client, std::shared_ptr<std::atomic<bool>> armed) -> asio::awaitable<void> {
    co_await client.clock->sleep(store::DISK_FULL_RETRY);
    armed->store(false);
    if (!client.leaving.load()) start_flush(client);
  }(client, messaging.flush_retry_armed));
}

Result<void> queue_payload_row(Client& client, std::string conv, proto::Payload payload,
                               std::optional<Recipients> recipients) {
  const std::string id = new_message_id(client.random);
  const store::OutboxItem item{std::move(conv), std::move(payload), std::nullopt, std::move(recipients)};
  return store::outbox_insert(*client.store, id, item);
}

asio::awaitable<Result<void>> enqueue_payload(Client& client, std::string conv, proto::Payload payload,
                                              std::optional<Recipients> recipients) {
  auto queued = co_await net::run_blocking(client.blocking, [&] {
    return queue_payload_row(client, std::move(conv), std::move(payload), std::move(recipients));
  });
  if (!queued) co_return queued.error();
  start_flush(client);
  co_return Result<void>();
}

asio::awaitable<Result<void>> send_to_group(Client& client, std::string conv, proto::Payload payload) {
  auto recipients = co_await net::run_blocking(client.blocking, [&] { return group_recipients(client, conv); });
  if (!recipients) co_return recipients.error();
  co_return co_await enqueue_payload(client, std::move(conv), std::move(payload), std::move(*recipients));
}

void recipient_set(store::ChatMessage& message, const std::optional<Recipients>& members, std::string_view own_id) {
  if (!members) return;
  message.receipts.clear();
  for (const auto& member : *members)
    if (member != own_id) message.receipts.emplace(member, store::RECEIPT_NONE);
}

asio::awaitable<void> flush_outbox(SendStates states) {
  Messaging& messaging = states.messaging;
  Client& client = messaging.client();
  const auto pass = co_await messaging.outbox_lock.lock();
  if (client.leaving.load()) co_return;
  auto rows = co_await net::run_blocking(client.blocking, [&] { return store::outbox_load(*client.store); });
  if (!rows) {
    log().warn(fmt::runtime(texts::OUTBOX_UNREADABLE), rows.error().for_log());
    co_return;
  }
  co_await set_aside(messaging, rows->unreadable_ids);
  const auto me = current_me(client);
  const std::string own_id = me ? me->user_id : std::string();

  for (auto& [id, item] : rows->items) {
    if (!is_online(client)) break;
    Outcome outcome = Outcome::done;
    if (item.recipients) {
      outcome = co_await send_group_row(states, id, std::move(item), own_id);
    } else if (item.peer == own_id) {
      // The chat with oneself: nothing travels.
      if (!co_await settle(messaging, id, item.message_id, status::SENT)) outcome = Outcome::disk_full;
    } else {
      outcome = co_await send_one_to_one(states, id, item);
    }
    if (outcome == Outcome::disk_full) retry_flush_later(messaging);
    if (outcome != Outcome::done) break;
  }
}

asio::awaitable<void> finish_send(SendStates states, std::string message_id) {
  Client& client = states.messaging.client();
  Finishing finishing(states.messaging, message_id);
  if (!finishing.owned()) co_return;
  auto done = co_await upload_and_queue(states, message_id);
  finishing.release();
  if (done) {
    co_await flush_outbox(states);
    co_return;
  }
  log().warn(fmt::runtime(texts::UPLOAD_FAILED), done.error().for_log());
  if (!is_online(client)) co_return;  // kept pending: the next connection tries again
  store::TransactionStep unlist = [&] {
    return states.media.pending_uploads.change(*client.store, message_id, media::PendingUploads::Change::remove);
  };
  (void)co_await settle_message_status(states.messaging, message_id, std::string(status::FAILED), std::nullopt,
                                       std::move(unlist));
}

}  // namespace lumbrio::client::messaging
