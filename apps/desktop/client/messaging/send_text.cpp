// Sending a text, in the order its refusals are checked.
#include "apps/desktop/client/messaging/send_text.h"

#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/preview_text.h"
#include "apps/desktop/client/messaging/store_and_queue.h"
#include "apps/desktop/client/messaging/stored_payloads.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/stories.h"
#include "base/text.h"
#include "proto/group_access.h"

#include <algorithm>

namespace lumbrio::client::messaging {
namespace {

namespace asio = boost::asio;

constexpr std::string_view STORY_REPLY = "📖 Hikaye";  // quoted in Turkish, like every snippet

// Returns a string of its own, so a field can be assigned a cut of itself.
std::string cut(std::string_view text, std::size_t max_chars) { return std::string(cut_chars(text, max_chars)); }

bool is_web_address(std::string_view url) {
  std::string lower(url.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// A bad or overlong address drops the whole preview; overlong texts are shortened, and an unusable
// image is dropped alone.
std::optional<proto::LinkPreview> clean_preview(proto::LinkPreview p) {
  if (!is_web_address(p.url) || p.url.size() > PREVIEW_URL_MAX_BYTES) return std::nullopt;
  if (p.title) p.title = cut(*p.title, PREVIEW_TITLE_MAX_CHARS);
  if (p.desc) p.desc = cut(*p.desc, PREVIEW_DESC_MAX_CHARS);
  if (p.site) p.site = cut(*p.site, PREVIEW_SITE_MAX_CHARS);
  // The limit counts base64 characters, not decoded bytes, and is tested first so that an
  // oversized image is never decoded.
  if (p.image && (p.image->size() > PREVIEW_IMAGE_MAX_BYTES || !store::decode_base64(*p.image))) p.image.reset();
  return p;
}

// Works on the options alone. Blank ones go before counting: "a", " ", "b" leaves two and a poll,
// while "a", " " leaves one and no poll, and the text then travels without it. Options past the
// twelfth are cut off.
std::optional<proto::Poll> clean_poll(proto::Poll poll) {
  std::vector<std::string> options;
  for (const auto& option : poll.options) {
    std::string kept = cut(trim(option), POLL_OPTION_MAX_CHARS);
    if (!kept.empty()) options.push_back(std::move(kept));
  }
  if (options.size() < POLL_OPTIONS_MIN) return std::nullopt;
  if (options.size() > POLL_OPTIONS_MAX) options.resize(POLL_OPTIONS_MAX);
  poll.options = std::move(options);
  return poll;
}

// The quoted message when it may be quoted here: this conversation, not
// deleted, not a system line.
Result<std::optional<proto::Reply>> reply_to(Client& client, const std::string& conv, const std::string& own_id,
                                             const std::string& id) {
  // An unreadable store fails the send; a missing or unsuitable message merely leaves the text
  // without a quote.
  auto found = store::load_message(*client.store, id);
  if (!found) return found.error();
  if (!*found) return std::nullopt;
  const store::ChatMessage& quoted = **found;
  if (quoted.conv != conv || quoted.deleted || quoted.kind == "system") return std::nullopt;
  proto::Reply reply;
  reply.id = quoted.id;
  // An incoming message with no sender is put down to the conversation id, which in a one-to-one
  // chat is the peer.
  reply.author = quoted.from_me ? own_id : quoted.sender.value_or(conv);
  reply.snippet = quoted.kind == "file" ? media_preview_text(quoted, false) : cut(quoted.body, REPLY_SNIPPET_MAX_CHARS);
  return std::optional<proto::Reply>(std::move(reply));
}

// A story is answered only in the one-to-one chat with its author. The list
// is only read: one that cannot be read has nothing to answer.
std::optional<proto::Reply> story_reply(Client& client, const std::string& conv, const std::string& story_id) {
  auto stories = store::kv_get_stories(*client.store);
  if (!stories || !*stories) return std::nullopt;
  for (const auto& story : **stories) {
    if (story.id != story_id || story.author != conv) continue;
    proto::Reply reply{story.id, story.author, std::string(STORY_REPLY)};
    const auto& words = story.caption ? story.caption : story.text;
    // The limit covers the story's words only; the label and ": " come on top.
    if (words) reply.snippet += ": " + cut(*words, STORY_SNIPPET_MAX_CHARS);
    return reply;
  }
  return std::nullopt;
}

// The recipients are kept apart for the outbox row, where send_text moves them.
struct Prepared {
  store::ChatMessage message;
  std::optional<Recipients> recipients;
};

// The message of the data model from a draft whose checks are done. Blocking.
Result<Prepared> build(Client& client, TextDraft& draft, std::string body, std::optional<Recipients> recipients,
                       std::optional<std::string> channel, const std::string& own_id) {
  std::optional<proto::Reply> reply;
  if (draft.reply_to) {
    auto quoted = reply_to(client, draft.conv, own_id, *draft.reply_to);
    if (!quoted) return quoted.error();
    reply = std::move(*quoted);
  }
  // Tried also when a quote was asked for but could not be used; a usable quote wins.
  if (!reply && draft.story) reply = story_reply(client, draft.conv, *draft.story);

  Prepared p;
  store::ChatMessage& m = p.message;
  m.id = new_message_id(client.random);
  m.ts = now_ms(client);
  std::uint32_t timer = 0;
  // A contact that is missing or cannot be read counts as having no timer, so the message gets no
  // expiry.
  if (auto contact = store::load_contact(*client.store, draft.conv); contact && *contact) timer = (*contact)->disappear;
  // Uses the recipients and the message's own time, so it must come after m.ts is set and before
  // the recipients are moved out below.
  if (draft.extras) m.x = clean_text_extra(std::move(*draft.extras), recipients, m.ts);
  m.conv = draft.conv;
  m.from_me = true;
  m.body = std::move(body);
  m.status = std::string(status::SENDING);
  m.kind = "text";
  m.reply = std::move(reply);
  m.ch = std::move(channel);
  recipient_set(m, recipients, own_id);
  // Widened before multiplying: in 32 bits the product would wrap for timers above 4294967
  // seconds, about 49 days.
  if (timer != 0) m.expires_at = m.ts + static_cast<std::int64_t>(timer) * 1000;
  p.recipients = std::move(recipients);
  return p;
}

// Everything before the first write; blocking.
Result<Prepared> prepare(Client& client, TextDraft& draft) {
  std::string body(trim(draft.body));
  if (body.empty()) return fail(texts::EMPTY_MESSAGE);
  // Bytes, not characters: exactly 16000 passes, and a letter such as "ş" counts as two in UTF-8.
  if (body.size() > TEXT_MAX_BYTES) return fail(texts::MESSAGE_TOO_LONG);
  const ChannelName channel = draft.ch ? ChannelName(*draft.ch) : std::nullopt;
  auto post = check_channel_post(client, draft.conv, channel);
  if (!post) return post.error();
  const auto me = current_me(client);
  if (!me) return fail(NOT_REGISTERED_TEXT);
  return build(client, draft, std::move(body), std::move(post->recipients), std::move(post->channel), me->user_id);
}

// A text that cannot go, as it is kept: the members it would reach when the
// conversation still names them, the channel as given. Blocking.
Result<Prepared> prepare_failed(Client& client, TextDraft& draft) {
  const auto me = current_me(client);
  if (!me) return fail(NOT_REGISTERED_TEXT);
  // A failed lookup is swallowed here and leaves no recipients, so it does not by itself lose the
  // text; mentions are then cleared.
  auto members = group_recipients(client, draft.conv);
  std::optional<std::string> channel;
  if (draft.ch && !draft.ch->empty() && proto::is_group_id(draft.conv)) channel = draft.ch;
  auto p = build(client, draft, std::string(trim(draft.body)), members ? std::move(*members) : std::nullopt,
                 std::move(channel), me->user_id);
  // Overrides the "sending" that build sets; resend_of in retry.cpp accepts only own messages with
  // this status.
  if (p) p->message.status = std::string(status::FAILED);
  return p;
}

}  // namespace

// Checks and building run in prepare as blocking work; the draft lives in this coroutine's frame,
// so the lambda may hold it by reference while awaited.
asio::awaitable<Result<store::ChatMessage>> send_text(Messaging& messaging, TextDraft draft,
                                                      store::TransactionStep also) {
  Client& client = messaging.client();
  auto prepared = co_await net::run_blocking(client.blocking, [&] { return prepare(client, draft); });
  if (!prepared) co_return prepared.error();
  const store::ChatMessage& m = prepared->message;
  // Moves out the recipients but not the message, which `m` still refers to until store_and_queue
  // is done.
  OwnSend send{store::OutboxItem{m.conv, text_payload(m), m.id, std::move(prepared->recipients)}, std::move(also)};
  auto stored = co_await store_and_queue(client, m, std::move(send));
  if (!stored) co_return stored.error();
  co_return std::move(prepared->message);
}

asio::awaitable<Result<store::ChatMessage>> keep_failed_text(Messaging& messaging, TextDraft draft,
                                                             store::TransactionStep also) {
  Client& client = messaging.client();
  auto prepared = co_await net::run_blocking(client.blocking, [&] { return prepare_failed(client, draft); });
  if (!prepared) co_return prepared.error();
  // No row, hence no flush: the text waits until retry_message queues it.
  OwnSend send{std::nullopt, std::move(also)};
  auto stored = co_await store_and_queue(client, prepared->message, std::move(send));
  if (!stored) co_return stored.error();
  co_return std::move(prepared->message);
}

std::optional<proto::TextExtra> clean_text_extra(proto::TextExtra extras, const std::optional<Recipients>& members,
                                                 std::int64_t now) {
  auto& mentions = extras.mentions;
  if (!members) {
    mentions.clear();
  } else {
    // Order matters: strangers go first so that they take no place under the limit, and sorting
    // brings duplicates together for std::unique. Past 50, the lowest ids stay, whatever order
    // they came in.
    std::erase_if(mentions, [&](const std::string& id) {
      return std::find(members->begin(), members->end(), id) == members->end();
    });
    std::sort(mentions.begin(), mentions.end());
    mentions.erase(std::unique(mentions.begin(), mentions.end()), mentions.end());
    if (mentions.size() > MENTIONS_MAX) mentions.resize(MENTIONS_MAX);
  }
  if (extras.preview) extras.preview = clean_preview(std::move(*extras.preview));
  if (extras.poll) extras.poll = clean_poll(std::move(*extras.poll));
  // Both bounds are strict: a plan may lie just under one day back or just under 366 days ahead,
  // and one exactly 86400000 ms old is dropped.
  if (extras.plan && !(now - PLAN_PAST_MS < extras.plan->at && extras.plan->at < now + PLAN_FUTURE_MS))
    extras.plan.reset();
  if (mentions.empty() && !extras.preview && !extras.poll && !extras.plan) return std::nullopt;
  return extras;
}

}  // namespace lumbrio::client::messaging
