// What the window starts from: the identity, the user's stored profile and
// the connection's state. A profile entry that does not open reads as none
// (with a warning naming its key) so the window still starts; nothing
// overwrites it.
#pragma once

#include "apps/desktop/client/session/me.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace lumbrio::client::people {

struct OwnProfile {
  std::optional<Me> me;  // none before registration
  std::optional<std::string> name;
  std::optional<std::string> username;
  std::optional<std::string> about;
  std::optional<std::string> avatar_version;
  std::string conn;
};

boost::asio::awaitable<OwnProfile> own_profile(Client& client);

}  // namespace lumbrio::client::people
