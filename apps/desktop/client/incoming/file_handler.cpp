// An incoming file: the same expiry and group rights as a text, a checked
// file reference, then the one storing path. Small images, stickers and voice
// messages are fetched at once; view-once media never.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/landing.h"
#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/net/blocking.h"
#include "base/text.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

struct Built {
  store::ChatMessage message;
  bool fetch = false;
};

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The record to store, or none when the file is ignored. Blocking.
Result<std::optional<Built>> build_file(Client& client, const EnvelopeContext& ctx, pl::File& f) {
  // Its file could never be named, fetched or opened; an id of another form
  // could name the user's photo or a sticker.
  if (!media::is_file_id(f.id)) return std::nullopt;
  const auto expires = expiry_of(f.ttl, ctx.ts);
  if (expires && now_ms(client) >= *expires) return std::nullopt;
  auto post = post_of(client, ctx, f.to, std::move(f.ch));
  if (!post) return post.error();
  if (!*post) return std::nullopt;
  if (auto clean = media::sanitize_file_ref(f.file); !clean) return clean.error();

  Built b;
  const bool visual = starts_with(f.file.mime, "image/") || starts_with(f.file.mime, "video/");
  const bool once = f.once && visual;
  if (once)
    f.file.thumb.reset();
  else
    // A sticker is fetched whatever type it names: its bytes type it, or drop it.
    b.fetch = ((starts_with(f.file.mime, "image/") || f.file.sticker) && f.file.size <= AUTO_DOWNLOAD_IMAGE_MAX) ||
              (f.file.voice && f.file.size <= AUTO_DOWNLOAD_VOICE_MAX);
  std::string caption(cut_chars(f.caption.value_or(""), media::CAPTION_MAX_CHARS));
  b.message = new_chat_message(std::move(f.id), (*post)->at.conv, ctx.from_me, std::move(caption), ctx.ts, "file");
  b.message.file = store::Attachment{std::move(f.file), false};
  b.message.once = once;
  b.message.expires_at = expires;
  b.message.ch = (*post)->ch;
  address_new(b.message, ctx, **post);
  return std::optional<Built>(std::move(b));
}

asio::awaitable<void> fetch_attachment(Client& client, std::string id) {
  auto fetched = co_await client.hooks->download_attachment(client, std::move(id));
  if (!fetched) log().warn(fmt::runtime(texts::FETCH_FAILED), fetched.error().text());
}

}  // namespace

asio::awaitable<Result<>> handle_file(Incoming& incoming, const EnvelopeContext& ctx, pl::File file) {
  Client& client = incoming.client();
  auto built = co_await net::run_blocking(client.blocking, [&] { return build_file(client, ctx, file); });
  if (!built) co_return built.error();
  if (!*built) co_return Result<>();
  const std::string id = (*built)->message.id;
  auto stored = co_await on_incoming_message(incoming, std::move((*built)->message), ctx.from_user);
  if (!stored) co_return stored.error();
  if (*stored && (*built)->fetch) spawn(client, fetch_attachment(client, id));
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
