// Profile photos: the user's own and a group's, set from a picked file or
// from edited bytes, removed, and read back as plain image bytes.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Tasks: a picture above 25 MiB is refused before it is read or processed.
boost::asio::awaitable<Answer> set_avatar(Call& call);
boost::asio::awaitable<Answer> set_group_avatar(Call& call);
// A present `x-group` names the group; otherwise the user's own photo.
boost::asio::awaitable<Answer> set_avatar_bytes(Call& call);
boost::asio::awaitable<Answer> remove_avatar(Call& call);
// The own photo without `user`, else that user's or group's, raw.
boost::asio::awaitable<Answer> avatar_data(Call& call);

}  // namespace lumbrio::bridge
