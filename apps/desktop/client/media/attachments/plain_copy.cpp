/*
 * Writes a decrypted copy of an attachment where another program can open it and returns its path.
 * The judge is asked twice: by name before anything is decrypted, then by name and content
 * together. Only after both answers is a folder named by the message id made and the file written
 * into it.
 */
#include "apps/desktop/client/media/attachments/plain_copy.h"

#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/attachments/texts.h"
#include "apps/desktop/client/media/file_name.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/app_dirs.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"

namespace lumbrio::client::media {

namespace fs = std::filesystem;

boost::asio::awaitable<Result<fs::path>> plain_copy(Client& client, std::string id, OpenJudge judge) {
  auto loaded = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, id); });
  if (!loaded) co_return loaded.error();
  if (!*loaded) co_return fail(texts::NO_MESSAGE);
  // A message without a file gives an empty name here; read_attachment later refuses it.
  const std::string name = (*loaded)->file ? sanitize_file_name((*loaded)->file->r.name) : std::string();
  if (judge.refused_by_name(name)) co_return fail(texts::OPEN_REFUSED);
  // The id becomes a folder name below, so its form is checked before any path is built from it.
  if (!is_file_id(id)) co_return fail(NO_FILE_TEXT);

  auto bytes = co_await read_attachment(client, id);
  if (!bytes) co_return bytes.error();
  const bool openable = co_await net::run_blocking(client.blocking, [&] { return judge.may_open(name, bytes->span()); });
  if (!openable) co_return fail(texts::OPEN_REFUSED);
  auto folder = co_await net::run_blocking(client.blocking, [&]() -> Result<fs::path> {
    auto copies = store::plain_copies_dir();
    if (!copies) return copies.error();
    fs::path dir = *copies / id;
    if (auto made = store::create_private_dirs(dir); !made) return made.error();
    return dir;
  });
  if (!folder) co_return folder.error();
  fs::path file = *folder / name;
  auto written =
      co_await net::run_blocking(client.blocking, [&] { return store::write_private_file(file, bytes->span()); });
  // Wiped before the write's result is looked at, so a failed write clears the plain bytes too.
  bytes->wipe();
  if (!written) co_return written.error();
  co_return file;
}

}  // namespace lumbrio::client::media
