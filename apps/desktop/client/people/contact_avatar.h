// Photos of contacts and groups, downloaded into the files folder from the
// reference their record holds; `local` says the file is there.
#pragma once

#include "apps/desktop/client/people/people.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace lumbrio::client::people {

inline constexpr std::uint64_t PEER_AVATAR_MAX_BYTES = 5'243'904;

// Downloads the record's photo unless it is local, checks that it opens, and
// keeps it only while the record still names that photo: a download that
// ends after a newer photo arrived leaves the record and the file alone.
// Emits "contact" once the photo is local.
boost::asio::awaitable<Result<>> download_contact_avatar(People& people, std::string id);

// download_contact_avatar in the background, a failure logged.
void spawn_avatar_download(const std::shared_ptr<People>& people, std::string user);
void spawn_group_avatar_download(const std::shared_ptr<People>& people, std::string group);

}  // namespace lumbrio::client::people
