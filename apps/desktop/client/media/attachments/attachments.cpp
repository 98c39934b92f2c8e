/*
 * Turns a draft into a stored outgoing file message with its upload queued, fetches a received
 * file into the files folder, and decrypts a stored one for reading. Sending seals the bytes,
 * writes the sealed copy, then builds the row and hands it to store_outgoing_file, which starts
 * the upload without waiting for it. Fetching checks the bytes by decrypting them, writes them
 * still sealed, and only then marks the row local under the message lock, provided its file
 * reference is unchanged. Store, disk and decryption work runs on the blocking pool.
 */
#include "apps/desktop/client/media/attachments/attachments.h"

#include "apps/desktop/client/media/attachments/texts.h"
#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/own_file_message.h"
#include "apps/desktop/client/messaging/removed_messages.h"
#include "apps/desktop/client/messaging/store_and_queue.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"
#include "base/text.h"

#include <algorithm>

namespace lumbrio::client::media {

namespace asio = boost::asio;

namespace {

// What a voice recording's file description carries.
void describe_voice(proto::FileRef& ref, const VoiceNote& voice) {
  ref.voice = true;
  // The suffix test is case-sensitive: kayit.ogg becomes audio/ogg, but kayit.OGG becomes
  // audio/webm, like every other name.
  ref.mime = ref.name.ends_with(".ogg") ? "audio/ogg" : "audio/webm";
  // A duration over the cap is lowered, not refused: 20,000,000 ms is stored as 14,400,000.
  ref.duration_ms = std::min(voice.duration_ms, DURATION_MAX_MS);
  // A bad waveform only loses the drawing, not the message.
  const bool drawable = voice.waveform && voice.waveform->size() <= WAVEFORM_MAX_CHARS &&
                        store::decode_base64(*voice.waveform).has_value();
  ref.waveform = drawable ? voice.waveform : std::nullopt;
}

// A received view-once photo is shown once, by open_once alone: nothing else
// fetches, reads, saves or opens it.
Result<void> may_fetch(const store::ChatMessage& m) {
  // Only the receiving side is held back; the sender's own view-once message passes. Both
  // download_attachment and read_attachment ask here, so a change reaches both.
  if (m.once && !m.from_me) return fail(texts::ONCE_OPENS_ONLY_ONCE);
  return {};
}

// Asked after describe_voice has set the type, so a view-once recording, being audio, is refused.
bool may_show_once(std::string_view mime) { return mime.starts_with("image/") || mime.starts_with("video/"); }

// The message leaves its conversation as if it had never come, unless it changed meanwhile.
asio::awaitable<void> drop_message(messaging::SendStates states, const std::string& id, const proto::FileRef& ref) {
  Client& client = states.messaging.client();
  std::optional<std::string> conv;
  {
    // The message lock ends with this block, before the contact lock is taken, so the two are
    // never held together here.
    auto held = co_await states.messaging.message_lock.lock();
    conv = co_await net::run_blocking(client.blocking, [&]() -> std::optional<std::string> {
      auto current = store::load_message(*client.store, id);
      // A row that is unreadable, gone or now carries another file reference is left alone: the
      // verdict was about the bytes of ref only.
      if (!current || !*current || !(*current)->file || (*current)->file->r != ref) return std::nullopt;
      if (!store::delete_message(*client.store, id)) return std::nullopt;
      // Only after the row is deleted; a failed delete must not leave a message whose copy has
      // been removed.
      remove_attachment_file(client.profile_dir, id);
      return (*current)->conv;
    });
  }
  if (!conv) co_return;
  const std::vector<std::string> ids{id};
  {
    auto held = co_await client.contact_lock.lock();
    co_await net::run_blocking(client.blocking, [&] { messaging::forget_removed(client, *conv, ids); });
  }
  messaging::emit_removed(client, *conv, ids);
}

}  // namespace

asio::awaitable<Result<void>> store_outgoing_file(messaging::SendStates states, store::ChatMessage& m, bool self,
                                                  bool announce) {
  Client& client = states.messaging.client();
  // m.conv and m.ts must be set by now, as the expiry counts from the message's own time: a
  // 60-second timer gives ts + 60,000.
  auto expires = co_await net::run_blocking(client.blocking,
                                            [&] { return messaging::expiry_from_timer(client, m.conv, m.ts); });
  if (expires) m.expires_at = expires;
  // Its pending upload is what sends it: listed in the same transaction.
  store::TransactionStep pending;
  if (!self) {
    // Captures by reference, which holds because store_and_queue is awaited below while states and
    // m are still alive. For the chat with oneself the step stays empty.
    pending = [&] { return states.media.pending_uploads.change(*client.store, m.id, PendingUploads::Change::add); };
  }
  messaging::OwnSend send{std::nullopt, std::move(pending)};
  auto stored = co_await messaging::store_and_queue(client, m, std::move(send));
  if (!stored) {
    // Without its row nothing refers to the sealed copy the caller wrote, so it goes too.
    co_await net::run_blocking(client.blocking, [&] { remove_attachment_file(client.profile_dir, m.id); });
    co_return stored.error();
  }
  if (announce) messaging::emit_message(client, events::MESSAGE, m);
  // Runs on by itself with just the id, so success from this function means stored, not sent.
  if (!self) spawn(client, client.hooks->finish_send(client, m.id));
  co_return Result<void>{};
}

asio::awaitable<Result<messaging::MessageView>> prepare_files(messaging::SendStates states, FileDraft draft) {
  Client& client = states.messaging.client();
  const messaging::ChannelName channel = draft.ch ? messaging::ChannelName(*draft.ch) : std::nullopt;
  // Asked before any sealing or writing, so a refused conversation, such as a blocked contact,
  // leaves no file behind.
  auto post = co_await net::run_blocking(client.blocking,
                                         [&] { return messaging::check_channel_post(client, draft.conv, channel); });
  if (!post) co_return post.error();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  if (draft.voice && draft.bytes.size() > VOICE_MAX_BYTES) co_return fail(texts::VOICE_TOO_LONG);

  auto sealed = co_await seal_file_on(client.blocking, draft.bytes, draft.name, client.random);
  if (!sealed) co_return sealed.error();
  proto::FileRef& ref = sealed->ref;
  if (draft.voice) describe_voice(ref, *draft.voice);
  if (draft.once) {
    if (!may_show_once(ref.mime)) co_return fail(texts::ONCE_ONLY_PHOTO_VIDEO);
    // The thumbnail is part of the file reference and would go on showing the picture outside its
    // single opening.
    ref.thumb.reset();
  }

  store::ChatMessage m;
  m.id = messaging::new_message_id(client.random);
  auto path = attachment_file_path(client.profile_dir, m.id);
  if (!path) co_return path.error();
  // File first, row second: if the program stops in between, a copy without a message remains, not
  // a message marked local without its bytes.
  auto written = co_await net::run_blocking(client.blocking, [&] { return replace_file(*path, sealed->sealed); });
  if (!written) co_return written.error();

  const bool self = draft.conv == me->user_id;
  m.conv = draft.conv;
  m.from_me = true;
  m.body = draft.caption ? std::string(cut_chars(*draft.caption, CAPTION_MAX_CHARS)) : std::string();
  m.ts = now_ms(client);
  // The chat with oneself has no upload, so no later step would move its status on from sending.
  m.status = std::string(self ? messaging::status::SENT : messaging::status::SENDING);
  m.kind = "file";
  // Moves ref out, so its type, voice fields and thumbnail must be settled above. The true marks
  // the copy as already on disk.
  m.file = store::Attachment{std::move(ref), true};
  m.once = draft.once;
  m.ch = std::move(post->channel);
  messaging::recipient_set(m, post->recipients, me->user_id);

  // No event is announced: the caller gets the new message's view as the return value instead.
  auto stored = co_await store_outgoing_file(states, m, self, false);
  if (!stored) co_return stored.error();
  co_return messaging::message_view(m);
}

asio::awaitable<Result<void>> download_attachment(messaging::SendStates states, std::string message_id) {
  Client& client = states.messaging.client();
  RunningDownload running(states.media, message_id);
  // Another call owns the running download. Success here does not yet mean that the file is local.
  if (!running.owned()) co_return Result<void>{};
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, message_id); });
  if (!found) co_return found.error();
  if (!*found) co_return fail(texts::NO_MESSAGE);
  if (!(*found)->file) co_return fail(NO_FILE_TEXT);
  if (auto shown = may_fetch(**found); !shown) co_return shown;
  if ((*found)->file->local) co_return Result<void>{};
  // A copy, not a reference into the row: it is what the reloaded row is compared with once the
  // download ends.
  const proto::FileRef ref = (*found)->file->r;
  auto path = attachment_file_path(client.profile_dir, message_id);
  if (!path) co_return path.error();

  ProgressTarget progress{message_id, (*found)->conv};
  auto sealed = co_await download_blob(client, ref.blob, ATTACHMENT_DOWNLOAD_MAX_BYTES, std::move(progress));
  if (!sealed) co_return sealed.error();
  // A sticker is typed by its bytes; one that is no picture to draw is not kept.
  std::optional<proto::FileRef> typed;
  // Kept apart from the write's own result, because dropping the message needs locks that are
  // awaited outside this blocking job. When it is set, nothing was written.
  std::optional<Error> refused;
  auto written = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    auto opened = decrypt_file(ref, *sealed);  // only the check; zeroed as it goes
    if (!opened) return opened.error();
    if (ref.sticker) {
      auto sticker = sticker_by_bytes(ref, opened->span());
      if (!sticker) {
        refused = sticker.error();
        return {};
      }
      typed = std::move(*sticker);
    }
    // The sealed bytes go to disk, not the opened ones, so read_attachment has to decrypt them on
    // each read.
    return replace_file(*path, *sealed);
  });
  if (!written) co_return written;
  if (refused) {
    co_await drop_message(states, message_id, ref);
    co_return *refused;
  }

  // Reloaded under the message lock: the message may have changed during the download.
  auto held = co_await states.messaging.message_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    auto current = store::load_message(*client.store, message_id);
    if (!current) return current.error();
    if (!*current || !(*current)->file || (*current)->file->r != ref) return {};  // deleted or replaced meanwhile
    // Comes after the comparison above, which needs the reference as it was before the sticker's
    // bytes retyped it.
    if (typed) (*current)->file->r = std::move(*typed);
    (*current)->file->local = true;
    if (auto saved = store::update_message(*client.store, **current); !saved) return saved;
    // Follows a successful save only, so a listener that reloads the row finds it local.
    messaging::emit_message(client, events::MSG_UPDATE, **current);
    return {};
  });
}

asio::awaitable<Result<SecretBytes>> read_attachment(Client& client, std::string message_id) {
  // The whole read is one blocking job. The checks run from missing message to missing file,
  // view-once and not downloaded, and the first that fails gives the error.
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<SecretBytes> {
    auto found = store::load_message(*client.store, message_id);
    if (!found) return found.error();
    if (!*found) return fail(texts::NO_MESSAGE);
    if (!(*found)->file) return fail(NO_FILE_TEXT);
    if (auto shown = may_fetch(**found); !shown) return shown.error();
    if (!(*found)->file->local) return fail(texts::NOT_DOWNLOADED);
    auto path = attachment_file_path(client.profile_dir, message_id);
    if (!path) return path.error();
    auto sealed = store::read_secret_file(*path);
    if (!sealed) return sealed.error();
    return decrypt_file((*found)->file->r, sealed->span());
  });
}

}  // namespace lumbrio::client::media
