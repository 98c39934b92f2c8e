#include "apps/desktop/client/people/profiles.h"

namespace lumbrio::client::people {

// Profiles are not sent yet: every peer counts as served.
boost::asio::awaitable<Result<>> push_profile(People&, std::string) { co_return Result<>{}; }

boost::asio::awaitable<void> mark_trusted(People&, std::string) { co_return; }

}  // namespace lumbrio::client::people
