/*
 * Processes, seals and uploads a photo strictly in turn; the first error ends the chain, so
 * nothing is uploaded unless sealing succeeded.
 */
#include "apps/desktop/client/media/avatar_upload.h"

#include "apps/desktop/client/media/avatar_image.h"
#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/session/client.h"

namespace lumbrio::client::media {

boost::asio::awaitable<Result<SealedFile>> upload_avatar(Client& client, std::span<const std::uint8_t> image) {
  auto photo = co_await process_avatar_image_on(client.blocking, image);
  if (!photo) co_return photo.error();
  auto sealed = co_await seal_file_on(client.blocking, photo->bytes, photo->file_name, client.random);
  if (!sealed) co_return sealed.error();
  // No message belongs to an avatar, so there is no progress target and no event is sent.
  auto blob = co_await upload_blob(client, sealed->sealed, std::nullopt);
  if (!blob) co_return blob.error();
  // The id is known only once the upload is done, so the reference is completed last.
  sealed->ref.blob = std::move(*blob);
  co_return std::move(*sealed);
}

}  // namespace lumbrio::client::media
