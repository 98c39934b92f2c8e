/*
 * Moves whole sticker packs between accounts through messages. Sharing turns a library pack into a
 * list of file references with uploaded blobs, stores it as JSON in the message body and queues
 * the same list for the recipients. Installing reads such a body back, downloads and decrypts each
 * sticker to check it, writes the ciphertext as a local file and then adds the pack to the library
 * in a single change. The transfers come before that change, so the files exist before the library
 * names them, and a guard object removes them again if a later step fails.
 */
#include "apps/desktop/client/stickers/sticker_packs.h"

#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/media_log.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/client/stickers/add_sticker.h"
#include "apps/desktop/client/stickers/library.h"
#include "apps/desktop/client/stickers/own_message.h"
#include "apps/desktop/client/stickers/send_sticker.h"
#include "apps/desktop/client/stickers/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "base/text.h"
#include "proto/json_codec.h"
#include "proto/sticker_pack.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace lumbrio::client::stickers {

namespace asio = boost::asio;

namespace {

// The sticker files an install wrote; removed when it goes unless kept.
class WrittenFiles {
 public:
  explicit WrittenFiles(const std::filesystem::path& account_dir) : account_dir_(account_dir) {}
  // A copy would remove the same files a second time, or remove files the original had been told
  // to keep.
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;
  ~WrittenFiles() { remove_sticker_files(account_dir_, ids_); }
  void add(std::string id) { ids_.push_back(std::move(id)); }
  // With no ids left, the destructor has nothing to remove.
  void keep() { ids_.clear(); }

 private:
  // A reference, so the path must outlive this object; pack_install passes the client's own
  // profile_dir.
  const std::filesystem::path& account_dir_;
  std::vector<std::string> ids_;
};

// Who shared the pack of a stored pack message: the user for an own one,
// else the group member who sent it or the one-to-one peer.
std::string pack_author(const store::ChatMessage& m, const std::string& own_id) {
  if (m.from_me) return own_id;
  return m.sender.value_or(m.conv);
}

// Places the installed pack: every earlier install of the same shared pack
// from the same author goes (their sticker ids in `dropped`; an older record
// names no author); a pack of the user's own with that id stays, and the new
// pack then takes a fresh id.
Result<void> place_installed_pack(store::Lib& library, store::Pack pack, std::string_view fresh_id,
                                  std::vector<std::string>& dropped) {
  const std::string shared = *pack.shared;
  // A pack whose `shared` is unset never matches, which is how the user's own packs stay.
  const auto replaced = [&](const store::Pack& p) {
    return p.shared == shared && (!p.author || p.author == pack.author);
  };
  // Counted before anything is erased, so a full library is refused unchanged. Packs about to be
  // replaced do not count: with MAX_PACKS packs, one of them an earlier install, `staying` is
  // MAX_PACKS - 1 and the install goes through.
  const auto staying = static_cast<std::size_t>(std::count_if(library.packs.begin(), library.packs.end(),
                                                              [&](const store::Pack& p) { return !replaced(p); }));
  if (staying >= store::MAX_PACKS) return fail(store::limit_text(store::TOO_MANY_PACKS_TEXT, store::MAX_PACKS));
  for (const store::Pack& p : library.packs)
    if (replaced(p))
      for (const store::Item& item : p.items) dropped.push_back(item.id);
  std::erase_if(library.packs, replaced);
  // Runs after the erase, so an earlier install no longer occupies the id. What can still clash is
  // a pack that stays, such as the user's own when they install their own share.
  if (std::any_of(library.packs.begin(), library.packs.end(), [&](const store::Pack& p) { return p.id == pack.id; }))
    pack.id = fresh_id;
  library.packs.push_back(std::move(pack));
  return {};
}

}  // namespace

asio::awaitable<Result<messaging::MessageView>> pack_share(StickerStates states, std::string conv, std::string pack_id) {
  Client& client = states.client();
  // Checked before any upload, so a conversation the user may not write to costs no traffic.
  auto allowed = co_await net::run_blocking(client.blocking, [&] { return messaging::check_can_send(client, conv); });
  if (!allowed) co_return allowed.error();
  auto library = co_await read_library(client);
  if (!library) co_return library.error();
  const auto pack = std::find_if(library->packs.begin(), library->packs.end(),
                                 [&](const store::Pack& p) { return p.id == pack_id; });
  if (pack == library->packs.end()) co_return fail(NO_PACK_TEXT);
  if (pack->items.empty()) co_return fail(EMPTY_PACK_TEXT);

  proto::StickerPackRef shared{pack->id, pack->name, {}};
  // The items come from a snapshot of the library; a sticker deleted since then makes its upload
  // call fail, and with it the whole share, before any message is stored.
  for (const store::Item& item : pack->items) {
    auto ref = co_await ensure_sticker_uploaded(states, item.id);
    if (!ref) co_return ref.error();
    // Neither the stored body nor the payload carries a thumbnail.
    ref->thumb.reset();
    shared.items.push_back(std::move(*ref));
  }

  // Asked for after the uploads, which can take long, so the list is current when the message is
  // built.
  auto recipients = co_await net::run_blocking(client.blocking, [&] { return messaging::group_recipients(client, conv); });
  if (!recipients) co_return recipients.error();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);

  store::ChatMessage m;
  m.id = messaging::new_message_id(client.random);
  m.conv = conv;
  m.from_me = true;
  // Must come before `shared` is moved into the payload below.
  m.body = proto::json::to_json(shared);
  m.ts = now_ms(client);
  m.status = std::string(messaging::status::SENDING);
  m.kind = "pack";
  messaging::recipient_set(m, *recipients, me->user_id);

  proto::payload::Pack payload{m.id, m.conv, m.ts, std::move(shared)};
  store::OutboxItem row{m.conv, std::move(payload), m.id, std::move(*recipients)};
  auto queued = co_await record_and_queue(states, m, std::move(row));
  if (!queued) co_return queued.error();
  co_return messaging::message_view(m);
}

asio::awaitable<Result<store::StickerLibraryView>> pack_install(StickerStates states, std::string message_id) {
  Client& client = states.client();
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, message_id); });
  if (!found) co_return found.error();
  if (!*found) co_return fail(texts::NO_MESSAGE);
  if ((*found)->kind != "pack") co_return fail(NOT_A_PACK_TEXT);
  auto shared = proto::StickerPackRef::from_slice((*found)->body);
  if (!shared) co_return shared.error();
  // Bounds how many downloads a peer's message can cause.
  if (shared->items.size() > store::MAX_PACK_STICKERS) co_return fail(PACK_TOO_BIG_TEXT);

  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);

  // Declared before the loop, so each early return below also removes the files written so far.
  WrittenFiles written(client.profile_dir);
  store::Pack pack{shared->id, std::string(cut_chars(shared->name, store::STICKER_NAME_MAX_CHARS)), {}, shared->id,
                   pack_author(**found, me->user_id)};
  for (proto::FileRef& ref : shared->items) {
    // A peer's description: what does not pass is skipped like an unknown type.
    if (!media::sanitize_file_ref(ref) || !is_sticker_type(ref.mime)) continue;
    // A failed download ends the whole install, whereas a sticker refused for its content is
    // skipped. The limit is 12 × 1,048,576 bytes.
    auto sealed = co_await media::download_blob(client, ref.blob, MAX_SHARED_STICKER_BYTES, std::nullopt);
    if (!sealed) co_return sealed.error();
    ref.sticker = true;
    // The file is named by a new local id, not by anything the peer sent. Upload time 0 stands for
    // a blob this account has not uploaded itself.
    store::Item item{messaging::new_message_id(client.random), std::move(ref), 0, ""};
    // Typed by its bytes, whatever type it named; one that is no picture to draw is left out.
    std::optional<Error> refused;
    auto kept = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
      auto opened = media::decrypt_file(item.r, *sealed);  // zeroed as it goes
      if (!opened) return opened.error();
      auto typed = media::sticker_by_bytes(item.r, opened->span());
      if (!typed) {
        refused = typed.error();
        return {};
      }
      item.r = std::move(*typed);
      // Noted before the write, so a file that fails halfway is removed too.
      written.add(item.id);
      return write_sticker_file(client.profile_dir, item.id, *sealed);
    });
    if (!kept) co_return kept.error();
    if (refused) {
      media::log().warn(fmt::runtime(PACK_STICKER_LEFT_OUT_LOG), refused->for_log());
      continue;
    }
    pack.items.push_back(std::move(item));
  }

  const std::string fresh_id = messaging::new_message_id(client.random);
  std::vector<std::string> dropped;
  auto library = co_await change_library(states, [&](store::Lib& lib) {
    dropped.clear();
    return place_installed_pack(lib, std::move(pack), fresh_id, dropped);
  });
  if (!library) co_return library.error();
  // The saved library now names the new files, so the guard lets go of them. The replaced packs'
  // files are deleted last, because the old library needed them until the save had succeeded.
  written.keep();
  remove_sticker_files(client.profile_dir, dropped);
  co_return store::sticker_library_view(*library);
}

}  // namespace lumbrio::client::stickers
