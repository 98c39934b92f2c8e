// Every store call goes to the blocking pool; nothing here waits for the
// network but send_typing. A load-change-save of a message holds the message
// lock, one of a contact the contact lock; never both at once.
#include "apps/desktop/main/bridge/message_commands.h"

#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/edits/deletes.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/mark_read.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/messaging/stored_payloads.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/transaction.h"
#include "base/text.h"
#include "proto/group_access.h"

#include <optional>
#include <string>
#include <variant>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace messaging = client::messaging;
namespace status = client::messaging::status;

constexpr std::size_t EDIT_MAX_CHARS = 16000;

Answer view_of(const store::ChatMessage& message) {
  return Answer::json(messaging::message_view_json(messaging::message_view(message)));
}

// Who gets a change to a message: the viewers of its channel in a group (the
// user's own id last), none in a one-to-one chat. Blocking.
Result<std::optional<messaging::Recipients>> recipients_of(client::Client& client, const store::ChatMessage& m) {
  const messaging::ChannelName channel = m.ch ? messaging::ChannelName(*m.ch) : std::nullopt;
  return messaging::channel_recipients(client, m.conv, channel);
}

// What a retry sends again: a payload for the outbox, or the attachment's
// upload for a file message.
struct Upload {};
using Resend = std::variant<Upload, proto::Payload>;

struct Retried {
  store::ChatMessage message;
  std::optional<messaging::Recipients> recipients;
  Resend resend;
};

// The payload a failed own message is sent again with; none for a message
// that is not retried (another's, not failed, or a kind that is never resent).
Result<std::optional<Resend>> resend_of(const store::ChatMessage& m) {
  if (!m.from_me || m.status != status::FAILED) return std::nullopt;
  if (m.kind == "file") return std::optional<Resend>(Upload{});
  if (m.kind == "text") return std::optional<Resend>(proto::Payload(messaging::text_payload(m)));
  if (m.kind == "pack") {
    auto pack = messaging::pack_payload(m);
    if (!pack) return pack.error();
    return std::optional<Resend>(proto::Payload(std::move(*pack)));
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<Answer> send_message(Call& call) {
  const auto* x = call.args.find<proto::json::RawJson>(5);
  auto extras = proto::TextExtra::from_command_arg(x ? std::optional(*x) : std::nullopt);
  if (!extras) co_return Answer::error(invalid_args("x", call.command.name, extras.error().text()).text());
  messaging::TextDraft draft{.conv = call.args.get<std::string>(0),
                             .body = call.args.get<std::string>(1),
                             .reply_to = call.args.optional<std::string>(2),
                             .story = call.args.optional<std::string>(3),
                             .ch = call.args.optional<std::string>(4),
                             .extras = std::move(*extras)};
  auto sent = co_await messaging::send_text(*call.account->messaging, std::move(draft));
  if (!sent) co_return error_of(sent);
  co_return view_of(*sent);
}

asio::awaitable<Answer> edit_message(Call& call) {
  const auto& id = call.args.get<std::string>(0);
  const std::string body(cut_chars(trim(call.args.get<std::string>(1)), EDIT_MAX_CHARS));
  if (body.empty()) co_return Answer::error(std::string(client::texts::EMPTY_MESSAGE));
  auto& client = *call.client;
  auto& messaging = *call.account->messaging;

  // The edit and the row that tells the others in one transaction: a kill
  // never keeps an edit here that nobody else will see.
  auto edit = [&]() -> asio::awaitable<Result<store::ChatMessage>> {
    const auto held = co_await messaging.message_lock.lock();
    co_return co_await net::run_blocking(client.blocking, [&]() -> Result<store::ChatMessage> {
      store::Transaction tx(*client.store);
      if (!tx.begun()) return tx.begun().error();
      auto found = store::load_message(*client.store, id);
      if (!found) return found.error();
      if (!*found) return fail(client::texts::NO_MESSAGE);
      store::ChatMessage& m = **found;
      if (!m.from_me || m.kind != "text" || m.deleted) return fail(NOT_EDITABLE_TEXT);
      auto recipients = recipients_of(client, m);
      if (!recipients) return recipients.error();
      m.body = body;
      m.edited = true;
      if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
      proto::payload::Edit change{m.conv, m.id, m.body};
      if (auto queued = messaging::queue_payload_row(client, m.conv, std::move(change), std::move(*recipients));
          !queued)
        return queued.error();
      if (auto committed = tx.commit(); !committed) return committed.error();
      return std::move(m);
    });
  };
  auto edited = co_await edit();
  if (!edited) co_return error_of(edited);
  const store::ChatMessage& m = *edited;
  messaging::start_flush(client);
  const auto held = co_await client.contact_lock.lock();
  auto refreshed =
      co_await net::run_blocking(client.blocking, [&] { return messaging::refresh_preview(client, m.conv); });
  if (!refreshed) co_return error_of(refreshed);
  co_return view_of(m);
}

// Back to "sending" in the same transaction that queues it again (its outbox
// row, or its pending upload for a file), so a kill leaves it either failed
// or queued.
asio::awaitable<Answer> retry_message(Call& call) {
  const auto& id = call.args.get<std::string>(0);
  auto& client = *call.client;
  auto& messaging = *call.account->messaging;
  auto& pending = call.account->media->pending_uploads;

  auto take = [&]() -> asio::awaitable<Result<std::optional<Retried>>> {
    const auto held = co_await messaging.message_lock.lock();
    auto taken = co_await net::run_blocking(client.blocking, [&]() -> Result<std::optional<Retried>> {
      store::Transaction tx(*client.store);
      if (!tx.begun()) return tx.begun().error();
      auto found = store::load_message(*client.store, id);
      if (!found) return found.error();
      if (!*found) return fail(client::texts::NO_MESSAGE);
      store::ChatMessage& m = **found;
      auto resend = resend_of(m);
      if (!resend) return resend.error();
      if (!*resend) return std::nullopt;
      auto recipients = recipients_of(client, m);
      if (!recipients) return recipients.error();
      // Straight back to "sending": the status rule never moves a status back.
      m.status = std::string(status::SENDING);
      if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
      Result<void> queued;
      if (std::holds_alternative<Upload>(**resend)) {
        queued = pending.change(*client.store, id, client::media::PendingUploads::Change::add);
      } else {
        const store::OutboxItem item{m.conv, std::get<proto::Payload>(**resend), id, *recipients};
        queued = store::outbox_insert(*client.store, id, item);
      }
      if (!queued) return queued.error();
      if (auto committed = tx.commit(); !committed) return committed.error();
      return Retried{std::move(m), std::move(*recipients), std::move(**resend)};
    });
    if (taken && *taken) messaging::emit_status(client, (*taken)->message);
    co_return taken;
  };
  auto retried = co_await take();
  if (!retried) co_return error_of(retried);
  if (!*retried) co_return Answer::null();
  if (std::holds_alternative<Upload>((*retried)->resend))
    spawn(client, client.hooks->finish_send(client, id));
  else
    messaging::start_flush(client);
  co_return Answer::null();
}

asio::awaitable<Answer> delete_messages(Call& call) {
  auto deleted = co_await client::edits::delete_messages(*call.account->messaging, call.args.get<std::string>(0),
                                                         call.args.get<std::vector<std::string>>(1),
                                                         call.args.get<bool>(2));
  if (!deleted) co_return error_of(deleted);
  co_return Answer::null();
}

asio::awaitable<Answer> clear_chat(Call& call) {
  auto cleared = co_await client::edits::clear_chat(*call.account->messaging, call.args.get<std::string>(0),
                                                    call.args.get<bool>(1), call.args.get<bool>(2));
  if (!cleared) co_return error_of(cleared);
  co_return Answer::null();
}

asio::awaitable<Answer> mark_read(Call& call) {
  auto marked = co_await messaging::mark_read(*call.account->messaging, call.args.get<std::string>(0));
  if (!marked) co_return error_of(marked);
  co_return Answer::null();
}

asio::awaitable<Answer> send_typing(Call& call) {
  const auto& conv = call.args.get<std::string>(0);
  auto& client = *call.client;
  const auto me = client::current_me(client);
  if (!me || me->user_id == conv || !client::is_online(client)) co_return Answer::null();
  auto allowed = co_await net::run_blocking(client.blocking, [&] { return messaging::check_can_send(client, conv); });
  if (!allowed) co_return Answer::null();

  auto& devices = *call.account->devices;
  client::EncryptOptions options;
  options.ephemeral = true;
  if (!proto::is_group_id(conv)) {
    const proto::Payload typing = proto::payload::Typing{};
    auto sent = co_await client::encrypt_for_devices(devices, conv, typing, options);
    if (!sent) co_return error_of(sent);
    co_return Answer::null();
  }
  auto members = co_await net::run_blocking(client.blocking, [&] { return messaging::group_recipients(client, conv); });
  if (!members) co_return error_of(members);
  const proto::Payload typing = proto::payload::Typing{conv};
  const messaging::Recipients others = members->value_or(messaging::Recipients{});
  for (const auto& member : others) {
    if (member == me->user_id) continue;
    (void)co_await client::encrypt_for_devices(devices, member, typing, options);
  }
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
