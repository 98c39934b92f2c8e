/*
 * Sends a library sticker as a file message, and takes in a built-in sticker on its first use.
 * sticker_builtin finds or creates the library item for a key and hands its id to send_sticker.
 * That one obtains a FileRef, through ensure_sticker_uploaded unless the chat is with oneself,
 * copies the sealed file to the message's attachment path, and has record_and_queue update the
 * recents and store the message. No library lock is held between these steps, so facts read early
 * are checked again inside change_library where a write depends on them.
 */
#include "apps/desktop/client/stickers/send_sticker.h"

#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/image_format.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/own_file_message.h"
#include "apps/desktop/client/stickers/add_sticker.h"
#include "apps/desktop/client/stickers/library.h"
#include "apps/desktop/client/stickers/own_message.h"
#include "apps/desktop/client/stickers/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "base/saturating.h"

#include <algorithm>

namespace lumbrio::client::stickers {

namespace asio = boost::asio;

namespace {

// Accepts hex digits, "-" and "_" up to the length limit: "1f600-1f3fb" passes, "smile" does not.
// The key later becomes part of a file name, which this alphabet keeps free of dots and slashes.
bool is_builtin_key(std::string_view key) {
  return !key.empty() && key.size() <= BUILTIN_KEY_MAX_LEN && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '-' || c == '_';
  });
}

// Only a picture that decodes is kept: whatever the page read (an error page,
// a cut-off file) would otherwise be reused by every later send of the key.
bool is_decodable_webp(std::span<const std::uint8_t> body) {
  // The format is tested first, so a valid PNG is refused without being decoded.
  return media::sniff_image_format(body) == media::ImageFormat::webp && media::decode_image(body).has_value();
}

Result<void> move_to_front_of_recents(store::Lib& library, const std::string& sticker_id) {
  auto& recents = library.recents;
  // Erasing first keeps each id once: c sent from a, b, c gives c, a, b.
  std::erase(recents, sticker_id);
  recents.insert(recents.begin(), sticker_id);
  if (recents.size() > store::MAX_RECENT_STICKERS) recents.resize(store::MAX_RECENT_STICKERS);
  return {};
}

// The stored FileRef of a sticker, for the chat with oneself.
asio::awaitable<Result<proto::FileRef>> stored_ref(Client& client, const std::string& sticker_id) {
  // Nothing is uploaded here, so the ref may have an empty blob; the message to oneself has no
  // outbox row and its picture comes from the local copy.
  auto library = co_await read_library(client);
  if (!library) co_return library.error();
  const store::Item* item = store::find_sticker(*library, sticker_id);
  if (!item) co_return fail(NO_STICKER_TEXT);
  co_return item->r;
}

}  // namespace

asio::awaitable<Result<proto::FileRef>> ensure_sticker_uploaded(StickerStates states, std::string sticker_id) {
  Client& client = states.client();
  auto library = co_await read_library(client);
  if (!library) co_return library.error();
  const store::Item* item = store::find_sticker(*library, sticker_id);
  if (!item) co_return fail(NO_STICKER_TEXT);
  // A blob is reused only while it is younger than the limit. An item never uploaded has an empty
  // blob or an upload time of 0 and goes on to the upload.
  if (!item->r.blob.empty() && saturating_sub(now_ms(client), item->uploaded_at) < STICKER_REUPLOAD_AGE_MS)
    co_return item->r;

  auto sealed = co_await net::run_blocking(client.blocking, [&] { return read_sticker_file(client.profile_dir, sticker_id); });
  if (!sealed) co_return sealed.error();
  // The upload runs outside the library lock, so a slow transfer does not hold up other library
  // changes.
  auto blob = co_await media::upload_blob(client, sealed->span(), std::nullopt);
  if (!blob) co_return blob.error();

  // Looked up again: the library may have changed while the upload ran.
  proto::FileRef uploaded;
  const std::int64_t now = now_ms(client);
  auto recorded = co_await change_library(states, [&](store::Lib& lib) -> Result<void> {
    // `item` belongs to the copy loaded before the upload, so the blob has to be written to the
    // item in the freshly loaded library. If the sticker is gone, the error stops the save and the
    // send.
    store::Item* current = store::find_sticker_mut(lib, sticker_id);
    if (!current) return fail(STICKER_REMOVED_TEXT);
    current->r.blob = *blob;
    current->uploaded_at = now;
    // Copied out inside the change so that the caller gets the ref just recorded; it is returned
    // only if the save succeeds.
    uploaded = current->r;
    return {};
  });
  if (!recorded) co_return recorded.error();
  co_return uploaded;
}

asio::awaitable<Result<store::ChatMessage>> send_sticker(StickerStates states, std::string conv, std::string sticker_id,
                                                         std::optional<std::string> ch) {
  Client& client = states.client();
  const messaging::ChannelName channel = ch ? messaging::ChannelName(*ch) : std::nullopt;
  // Checked before anything is uploaded or written, so a refused post leaves nothing to undo.
  auto post =
      co_await net::run_blocking(client.blocking, [&] { return messaging::check_channel_post(client, conv, channel); });
  if (!post) co_return post.error();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  // A conversation whose id is the user's own is the chat with oneself: no upload, no outbox row,
  // and the status is SENT from the start.
  const bool self = conv == me->user_id;

  Result<proto::FileRef> ref;
  if (self) ref = co_await stored_ref(client, sticker_id);
  else ref = co_await ensure_sticker_uploaded(states, sticker_id);
  if (!ref) co_return ref.error();

  store::ChatMessage m;
  m.id = messaging::new_message_id(client.random);
  // The message gets its own copy of the sealed file under its own id, so its picture does not
  // depend on the sticker staying in the library. The copy comes before the message is stored, so
  // a stored message does not refer to a file still to be written.
  auto copied = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    auto sealed = read_sticker_file(client.profile_dir, sticker_id);
    if (!sealed) return sealed.error();
    auto path = media::attachment_file_path(client.profile_dir, m.id);
    if (!path) return path.error();
    return media::replace_file(*path, sealed->span());
  });
  if (!copied) co_return copied.error();

  m.conv = conv;
  m.from_me = true;
  m.ts = now_ms(client);
  m.status = std::string(self ? messaging::status::SENT : messaging::status::SENDING);
  m.kind = "file";
  m.file = store::Attachment{std::move(*ref), true};
  m.ch = std::move(post->channel);
  // Reads the recipients before they are moved into the outbox row below.
  messaging::recipient_set(m, post->recipients, me->user_id);
  // The expiry is computed from the conversation and the timestamp, so both have to be set by now.
  m.expires_at = co_await net::run_blocking(client.blocking,
                                            [&] { return messaging::expiry_from_timer(client, m.conv, m.ts); });

  std::optional<store::OutboxItem> row;
  // The payload is built from `m`, so the file, channel and expiry are filled in before this line.
  if (!self) row = store::OutboxItem{m.conv, messaging::file_payload(m), m.id, std::move(post->recipients)};
  auto recents = [&](store::Lib& lib) { return move_to_front_of_recents(lib, sticker_id); };
  auto queued = co_await record_and_queue(states, m, std::move(row), recents);
  if (!queued) {
    // The message was not stored, so its copied picture would belong to nothing.
    co_await net::run_blocking(client.blocking, [&] { media::remove_attachment_file(client.profile_dir, m.id); });
    co_return queued.error();
  }
  co_return m;
}

asio::awaitable<Result<store::ChatMessage>> sticker_builtin(StickerStates states, std::span<const std::uint8_t> body,
                                                            std::optional<std::string> conv,
                                                            std::optional<std::string> key,
                                                            std::optional<std::string> ch) {
  Client& client = states.client();
  if (!conv) co_return fail(NO_CONVERSATION_TEXT);
  if (!key) co_return fail(NO_STICKER_TEXT);
  // An empty channel name counts as none.
  if (ch && ch->empty()) ch.reset();
  // The cheap checks on key and size come before the decoding, which needs the whole picture and a
  // trip to the pool. The body is checked even when the key is already stored and its bytes will
  // not be used.
  if (!is_builtin_key(*key)) co_return fail(BAD_BUILTIN_TEXT);
  if (body.size() > MAX_STICKER_BYTES) co_return fail(BUILTIN_TOO_BIG_TEXT);
  const bool webp = co_await net::run_blocking(client.blocking, [&] { return is_decodable_webp(body); });
  if (!webp) co_return fail(BUILTIN_NOT_WEBP_TEXT);

  auto library = co_await read_library(client);
  if (!library) co_return library.error();
  std::string sticker_id;
  // An entry whose file is missing counts as not found: the picture is then sealed anew and the
  // entry replaced.
  if (auto found = library->builtin.find(*key);
      found != library->builtin.end() && sticker_file_exists(client.profile_dir, found->second.id))
    sticker_id = found->second.id;

  if (sticker_id.empty()) {
    // The ".webp" ending matters, since the sealed ref's type comes from the name's extension.
    auto sealed = co_await media::seal_file_on(client.blocking, body, *key + ".webp", client.random);
    if (!sealed) co_return sealed.error();
    sealed->ref.sticker = true;
    store::Item item{messaging::new_message_id(client.random), std::move(sealed->ref), 0, ""};
    sticker_id = item.id;
    auto written = co_await net::run_blocking(
        client.blocking, [&] { return write_sticker_file(client.profile_dir, sticker_id, sealed->sealed); });
    if (!written) co_return written.error();
    // The change below may point `sticker_id` at another item, so the id of the file written here
    // is kept apart.
    std::string sealed_id = sticker_id;
    auto kept = co_await change_library(states, [&](store::Lib& lib) -> Result<void> {
      // Another first use of the key may have stored it meanwhile: that one is kept.
      if (auto stored = lib.builtin.find(*key);
          stored != lib.builtin.end() && sticker_file_exists(client.profile_dir, stored->second.id)) {
        sticker_id = stored->second.id;
        return {};
      }
      lib.builtin.insert_or_assign(*key, std::move(item));
      return {};
    });
    // The file written here goes if the save failed or if another item was kept for the key;
    // otherwise the library now names it.
    if (!kept || sticker_id != sealed_id) remove_sticker_files(client.profile_dir, {sealed_id});
    if (!kept) co_return kept.error();
  }
  // From here a built-in sticker is sent like any other, upload and recents included.
  co_return co_await send_sticker(states, std::move(*conv), std::move(sticker_id), std::move(ch));
}

}  // namespace lumbrio::client::stickers
