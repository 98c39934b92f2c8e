/*
 * Fetches the photo a contact or group record refers to, and marks the record local once the
 * sealed file is on disk. The transfer runs without a lock, so the record is loaded again
 * afterwards and compared by digest before anything is written. Keeping or forgetting the photo
 * then happens under the contact lock, with the photo lock taken inside it for the file. The spawn
 * functions run the same path in the background and differ only in the text they log.
 */
#include "apps/desktop/client/people/contact_avatar.h"

#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/people/people_log.h"
#include "apps/desktop/client/people/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/contacts.h"

#include <fmt/format.h>

#include <span>
#include <string_view>

namespace lumbrio::client::people {
namespace {

namespace asio = boost::asio;

// Under the contact lock and the photo lock, so two downloads of one record never interleave their
// reload, write and save. The contact that became local, or none.
Result<std::optional<store::Contact>> keep_downloaded(People& people, const std::string& id, std::string_view sha256,
                                                      std::span<const std::uint8_t> sealed) {
  Client& client = people.client();
  std::lock_guard lock(people.photo_lock);
  auto record = store::load_contact(*client.store, id);
  if (!record) return record.error();
  // The record may have changed while the blob was on its way: removed, left without a photo,
  // pointing to another digest, or already local. Each case keeps nothing and is not an error.
  if (!*record || !(*record)->avatar || (*record)->avatar->r.sha256 != sha256 || (*record)->avatar->local)
    return std::optional<store::Contact>();
  const auto file = media::avatar_file_path(*client.store, client.profile_dir, id);
  // The file goes first and the flag second. If the save fails, the stored record still says the
  // photo is not local and a later call downloads it again; the other order could leave a record
  // naming a file that was never written.
  if (auto written = media::replace_file(file, sealed); !written) return written.error();
  (*record)->avatar->local = true;
  if (auto saved = store::save_contact(*client.store, **record); !saved) return saved.error();
  return std::move(*record);
}

// A photo no avatar may draw is dropped from the record, so it is not fetched again.
Result<void> forget_photo(Client& client, const std::string& id, std::string_view sha256) {
  auto record = store::load_contact(*client.store, id);
  if (!record) return record.error();
  // The digest is compared so that a newer photo that arrived during the download is not dropped
  // for the fault of the old one.
  if (!*record || !(*record)->avatar || (*record)->avatar->r.sha256 != sha256) return {};
  (*record)->avatar.reset();
  return store::save_contact(*client.store, **record);
}

// Owns the shared pointer and the id, so both live until the download ends. The failure text is
// only a view and must outlive the coroutine.
asio::awaitable<void> download_logged(std::shared_ptr<People> people, std::string id, std::string_view failure) {
  auto downloaded = co_await download_contact_avatar(*people, std::move(id));
  if (!downloaded) log().warn(fmt::runtime(failure), downloaded.error().for_log());
}

}  // namespace

asio::awaitable<Result<>> download_contact_avatar(People& people, std::string id) {
  Client& client = people.client();
  auto record = store::load_contact(*client.store, id);
  if (!record) co_return record.error();
  if (!*record || !(*record)->avatar || (*record)->avatar->local) co_return Result<>{};
  const proto::FileRef ref = (*record)->avatar->r;
  auto sealed = co_await media::download_blob(client, ref.blob, PEER_AVATAR_MAX_BYTES, std::nullopt);
  if (!sealed) co_return sealed.error();
  // Opened only to prove it opens and to judge it; the plain bytes zero themselves here.
  auto opened = media::decrypt_file(ref, *sealed);
  // A blob that does not open leaves the record as it was, so the next call tries again, unlike a
  // picture that opens but cannot be drawn.
  if (!opened) co_return opened.error();
  // Taken only now, so a slow transfer does not hold up other changes to contacts.
  auto contacts = co_await client.contact_lock.lock();
  if (auto drawable = media::drawable_picture(opened->span()); !drawable) {
    if (auto forgotten = forget_photo(client, id, ref.sha256); !forgotten) co_return forgotten.error();
    co_return drawable.error();
  }
  auto kept = keep_downloaded(people, id, ref.sha256, *sealed);
  // Released before the event goes out, since nothing after this touches the record.
  contacts.release();
  if (!kept) co_return kept.error();
  if (*kept) emit_contact(client, **kept);
  co_return Result<>{};
}

void spawn_avatar_download(const std::shared_ptr<People>& people, std::string user) {
  spawn(people->client(), download_logged(people, std::move(user), texts::CONTACT_PHOTO_NOT_DOWNLOADED));
}

void spawn_group_avatar_download(const std::shared_ptr<People>& people, std::string group) {
  spawn(people->client(), download_logged(people, std::move(group), texts::GROUP_PHOTO_NOT_DOWNLOADED));
}

}  // namespace lumbrio::client::people
