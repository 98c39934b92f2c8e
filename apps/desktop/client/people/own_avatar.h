// The user's own photo: processed, sealed and uploaded once, kept as kv
// "avatar" (`MyAvatar`) and as the sealed file "avatar-me.bin". The server may
// drop old blobs, so the blob is uploaded again from that file when the last
// upload is older than 20 days, as the profile is next sent.
#pragma once

#include "apps/desktop/client/people/people.h"
#include "base/result.h"
#include "proto/file_ref.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::people {

inline constexpr std::int64_t AVATAR_REUPLOAD_AGE_MS = 1'728'000'000;

// The reference the profile carries, none without a photo; a store error
// fails it. A due refresh that fails (a missing or changed file, a failed
// upload) is logged and leaves the stored reference: a photo never keeps the
// profile from going out.
boost::asio::awaitable<Result<std::optional<proto::FileRef>>> own_photo_for_profile(People& people);

// Processes, seals and uploads the picture, keeps it, emits "me" and resets
// the profile flags. Fails with the image, sealing, upload, file or store text.
boost::asio::awaitable<Result<>> set_own_avatar(People& people, std::vector<std::uint8_t> image);

// Removes the photo: its file (a missing one is fine), then the entry as null
// (a store error fails it), "me", and the profile due again for every peer so
// they drop the photo.
boost::asio::awaitable<Result<>> remove_own_avatar(People& people);

// The digest of the stored photo's sealed file; none without one or when unreadable.
std::optional<std::string> own_avatar_version(Client& client);

}  // namespace lumbrio::client::people
