/*
 * Keeps the user's own photo in two places, a sealed file and a store entry that holds its
 * reference and upload time. Setting or removing it changes both, emits the event and then resets
 * the profile flags so that peers receive the change. When the profile is about to be sent, the
 * stored reference is returned, after a new upload if the last one is too old. The digest in the
 * entry ties the two together: the file is uploaded again only if it matches.
 */
#include "apps/desktop/client/people/own_avatar.h"

#include "apps/desktop/client/media/avatar_upload.h"
#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/people/people_log.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/people/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/private_files.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace lumbrio::client::people {
namespace {

namespace asio = boost::asio;

// Passing no id selects the user's own file instead of a contact's.
std::filesystem::path own_file(Client& client) {
  return media::avatar_file_path(*client.store, client.profile_dir, std::nullopt);
}

// Uploads the kept file again. Only the very bytes the record describes go
// out: a file left by an interrupted change would otherwise travel under the
// old key.
asio::awaitable<Result<store::MyAvatar>> reupload(Client& client, store::MyAvatar avatar) {
  auto sealed = store::read_secret_file(own_file(client));
  if (!sealed) co_return sealed.error();
  if (media::sha256_hex(sealed->span()) != avatar.r.sha256) co_return fail(media::FILE_TAMPERED_TEXT);
  auto blob = co_await media::upload_blob(client, sealed->span(), std::nullopt);
  if (!blob) co_return blob.error();
  // Only the blob and the upload time change. The sealed bytes are the same, so the digest and the
  // rest of the reference still fit them.
  avatar.r.blob = std::move(*blob);
  avatar.uploaded_at = now_ms(client);
  if (auto stored = store::kv_set_avatar(*client.store, avatar); !stored) co_return stored.error();
  co_return avatar;
}

}  // namespace

asio::awaitable<Result<std::optional<proto::FileRef>>> own_photo_for_profile(People& people) {
  Client& client = people.client();
  auto stored = store::kv_get_avatar(*client.store);
  if (!stored) co_return stored.error();
  // The Result holds two optionals. The outer one is empty when there is no entry, the inner one
  // when the entry is null, as removing the photo leaves it; both mean no photo.
  if (!*stored || !**stored) co_return std::optional<proto::FileRef>();
  store::MyAvatar avatar = std::move(***stored);
  // The limit is 20 days of 86,400,000 ms each. An upload exactly 20 days old is not yet due; one
  // millisecond more is.
  if (now_ms(client) - avatar.uploaded_at > AVATAR_REUPLOAD_AGE_MS) {
    // Works on a copy, so after a failure avatar still holds the stored reference returned below.
    auto refreshed = co_await reupload(client, avatar);
    if (refreshed)
      avatar = std::move(*refreshed);
    else
      log().warn(fmt::runtime(texts::OWN_PHOTO_NOT_REFRESHED), refreshed.error().for_log());
  }
  co_return std::optional<proto::FileRef>(std::move(avatar.r));
}

asio::awaitable<Result<>> set_own_avatar(People& people, std::vector<std::uint8_t> image) {
  Client& client = people.client();
  // Uploaded before anything local changes, so a failure here leaves the old photo, file and entry
  // alike.
  auto sealed = co_await media::upload_avatar(client, image);
  if (!sealed) co_return sealed.error();
  // Written before the entry. If the work stops in between, the new file does not match the digest
  // in the old entry, and reupload refuses it.
  if (auto written = media::replace_file(own_file(client), sealed->sealed); !written) co_return written.error();
  store::MyAvatar avatar;
  avatar.r = std::move(sealed->ref);
  avatar.uploaded_at = now_ms(client);
  if (auto stored = store::kv_set_avatar(*client.store, avatar); !stored) co_return stored.error();
  emit_account_event(client, events::ME, std::nullopt);
  // Comes after the entry is stored, so a profile sent because of the reset already carries the
  // new photo. A failure here is returned although the photo is already set.
  co_return co_await reset_profile_sent(people);
}

asio::awaitable<Result<>> remove_own_avatar(People& people) {
  Client& client = people.client();
  auto removed = co_await net::run_blocking(client.blocking, [&] {
    std::error_code ignored;
    // The error is ignored so that the entry is cleared whatever becomes of the file; the store
    // write alone decides the result.
    std::filesystem::remove(own_file(client), ignored);
    return store::kv_set_avatar(*client.store, std::nullopt);
  });
  if (!removed) co_return removed.error();
  emit_account_event(client, events::ME, std::nullopt);
  co_return co_await reset_profile_sent(people);
}

std::optional<std::string> own_avatar_version(Client& client) {
  auto stored = store::kv_get_avatar(*client.store);
  // A store error is treated like no photo, as the caller has no use for a version it cannot read.
  if (!stored || !*stored || !**stored) return std::nullopt;
  return (**stored)->r.sha256;
}

}  // namespace lumbrio::client::people
