#include "apps/desktop/client/stickers/add_sticker.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/stickers/library.h"
#include "apps/desktop/client/stickers/sticker_name.h"
#include "apps/desktop/client/stickers/texts.h"
#include "apps/desktop/net/blocking.h"

#include <array>
#include <algorithm>

namespace lumbrio::client::stickers {

namespace asio = boost::asio;

bool is_sticker_type(std::string_view mime) {
  constexpr std::array<std::string_view, 4> accepted = {"image/png", "image/gif", "image/webp", "image/jpeg"};
  return std::find(accepted.begin(), accepted.end(), mime) != accepted.end();
}

asio::awaitable<Result<SecretBytes>> sticker_data(Client& client, std::string sticker_id) {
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

asio::awaitable<Result<store::StickerLibraryView>> sticker_add(StickerStates states, std::span<const std::uint8_t> body,
                                                               std::optional<std::string> target,
                                                               std::optional<std::string> file_name) {
  Client& client = states.client();
  const std::string where = target ? std::move(*target) : std::string(DEFAULT_TARGET);
  const std::string name = file_name ? std::move(*file_name) : std::string(DEFAULT_FILE_NAME);
  const bool gif = where == store::GIFS_TARGET;
  if (body.size() > (gif ? MAX_GIF_BYTES : MAX_STICKER_BYTES)) co_return fail(gif ? GIF_TOO_BIG_TEXT : STICKER_TOO_BIG_TEXT);

  auto sealed = co_await media::seal_file_on(client.blocking, body, name, client.random);
  if (!sealed) co_return sealed.error();
  if (!is_sticker_type(sealed->ref.mime)) co_return fail(WRONG_TYPE_TEXT);

  store::Item item{messaging::new_message_id(client.random), std::move(sealed->ref), 0, sticker_name_from_file(name)};
  const std::string id = item.id;
  const std::string new_pack_id = messaging::new_message_id(client.random);
  auto written = co_await net::run_blocking(
      client.blocking, [&] { return write_sticker_file(client.profile_dir, id, sealed->sealed); });
  if (!written) co_return written.error();

  auto library = co_await change_library(states, [&](store::Lib& lib) {
    return store::add_sticker_to_library(lib, where, std::move(item), new_pack_id);
  });
  if (!library) {
    // Refused or not saved: nothing names the file.
    remove_sticker_files(client.profile_dir, {id});
    co_return library.error();
  }
  co_return store::sticker_library_view(*library);
}

}  // namespace lumbrio::client::stickers
