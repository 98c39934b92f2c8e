// A picture made into a photo others can fetch (a profile's or a group's):
// processed and sealed on the blocking pool, then uploaded.
#pragma once

#include "apps/desktop/client/media/sealed_file.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <span>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::media {

// The sealed photo, its reference carrying the blob id; `image` must outlive
// the wait. Fails with the image, sealing or upload text.
boost::asio::awaitable<Result<SealedFile>> upload_avatar(Client& client, std::span<const std::uint8_t> image);

}  // namespace lumbrio::client::media
