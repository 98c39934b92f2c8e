/*
 * Turns a picture into a library sticker, taken from raw bytes or from a stored message's
 * attachment, and opens a library sticker for showing. Both ways of adding write a sealed file
 * under a fresh id first and then have keep_in_library record the item, so the library does not
 * name a file before it is written. The item's FileRef is what opens that file again, so the two
 * have to stay together. Sealing, file and store work runs on the blocking pool.
 */
#include "apps/desktop/client/stickers/add_sticker.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/stickers/library.h"
#include "apps/desktop/client/stickers/sticker_name.h"
#include "apps/desktop/client/stickers/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"

#include <array>
#include <algorithm>

namespace lumbrio::client::stickers {

namespace asio = boost::asio;

namespace {

// Puts a sticker whose file is written into the library; the file goes again
// when the library refuses it or is not saved, so nothing names no file.
asio::awaitable<Result<store::StickerLibraryView>> keep_in_library(StickerStates states, std::string_view target,
                                                                    store::Item item) {
  Client& client = states.client();
  // Copied before the item is moved away below, because the clean-up after a refusal still needs
  // the id.
  const std::string id = item.id;
  const std::string new_pack_id = messaging::new_message_id(client.random);
  auto library = co_await change_library(states, [&](store::Lib& lib) {
    return store::add_sticker_to_library(lib, target, std::move(item), new_pack_id);
  });
  if (!library) {
    remove_sticker_files(client.profile_dir, {id});
    co_return library.error();
  }
  co_return store::sticker_library_view(*library);
}

// The message's picture as a new library item whose file is already written; blocking.
Result<store::Item> copy_from_message(Client& client, const std::string& message_id) {
  auto message = store::load_message(*client.store, message_id);
  if (!message) return message.error();
  if (!*message) return fail(texts::NO_MESSAGE);
  const auto& file = (*message)->file;
  if (!file) return fail(media::NO_FILE_TEXT);
  if (!file->local) return fail(NOT_DOWNLOADED_TEXT);
  if (!is_sticker_type(file->r.mime)) return fail(NOT_A_PICTURE_TEXT);

  // The upload time starts at 0, so ensure_sticker_uploaded sees an age as large as the clock
  // value itself and uploads again instead of reusing a blob that came with the message's ref.
  store::Item item{messaging::new_message_id(client.random), file->r, 0, sticker_name_from_file(file->r.name)};
  auto from = media::attachment_file_path(client.profile_dir, message_id);
  if (!from) return from.error();
  auto sealed = store::read_secret_file(*from);
  if (!sealed) return sealed.error();
  // The bytes are written still sealed; the new item carries the same FileRef as the attachment,
  // so it can open them.
  if (auto written = write_sticker_file(client.profile_dir, item.id, sealed->span()); !written) return written.error();
  return item;
}

}  // namespace

bool is_sticker_type(std::string_view mime) {
  constexpr std::array<std::string_view, 4> accepted = {"image/png", "image/gif", "image/webp", "image/jpeg"};
  // The match is exact: "image/PNG" or a type with parameters after it is refused.
  return std::find(accepted.begin(), accepted.end(), mime) != accepted.end();
}

asio::awaitable<Result<SecretBytes>> sticker_data(Client& client, std::string sticker_id) {
  // Lookup, read and opening share one trip to the pool, with the loaded library alive throughout,
  // because `item` points into it.
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<SecretBytes> {
    auto library = store::load_sticker_library(*client.store);
    if (!library) return library.error();
    const store::Item* item = store::find_sticker(*library, sticker_id);
    if (!item) return fail(NO_STICKER_TEXT);
    auto sealed = read_sticker_file(client.profile_dir, item->id);
    if (!sealed) return sealed.error();
    return media::decrypt_file(item->r, sealed->span());
  });
}

// The span does not own its bytes, so the caller has to keep them alive while this coroutine is
// suspended in the sealing.
asio::awaitable<Result<store::StickerLibraryView>> sticker_add(StickerStates states, std::span<const std::uint8_t> body,
                                                               std::optional<std::string> target,
                                                               std::optional<std::string> file_name) {
  Client& client = states.client();
  // Held in this coroutine's frame because keep_in_library takes the target as a view and uses it
  // after it has suspended.
  const std::string where = target ? std::move(*target) : std::string(DEFAULT_TARGET);
  const std::string name = file_name ? std::move(*file_name) : std::string(DEFAULT_FILE_NAME);
  // The limit follows the target, not the image type: a body of 3,000,000 bytes passes for the
  // GIFs (12,582,912) and is refused for "fav" (2,097,152), even if it is a GIF.
  const bool gif = where == store::GIFS_TARGET;
  if (body.size() > (gif ? MAX_GIF_BYTES : MAX_STICKER_BYTES)) co_return fail(gif ? GIF_TOO_BIG_TEXT : STICKER_TOO_BIG_TEXT);

  auto sealed = co_await media::seal_file_on(client.blocking, body, name, client.random);
  if (!sealed) co_return sealed.error();
  // The type is read from the sealed ref, and checking it before the write means a refused type
  // leaves no file.
  if (!is_sticker_type(sealed->ref.mime)) co_return fail(WRONG_TYPE_TEXT);

  store::Item item{messaging::new_message_id(client.random), std::move(sealed->ref), 0, sticker_name_from_file(name)};
  auto written = co_await net::run_blocking(
      client.blocking, [&] { return write_sticker_file(client.profile_dir, item.id, sealed->sealed); });
  if (!written) co_return written.error();
  co_return co_await keep_in_library(states, where, std::move(item));
}

asio::awaitable<Result<store::StickerLibraryView>> save_from_message(StickerStates states, std::string message_id,
                                                                     std::string target) {
  Client& client = states.client();
  auto item = co_await net::run_blocking(client.blocking, [&] { return copy_from_message(client, message_id); });
  if (!item) co_return item.error();
  co_return co_await keep_in_library(states, target, std::move(*item));
}

}  // namespace lumbrio::client::stickers
