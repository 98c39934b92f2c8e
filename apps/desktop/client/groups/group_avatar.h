// A new group photo: checked against the edit setting before anything is
// uploaded, processed and sealed on the blocking pool, uploaded, then put in
// place of the group's photo file and committed. The old file stays aside
// until the commit is done, so a refused or failed change leaves the stored
// reference opening.
#pragma once

#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace lumbrio::client::groups {

// The group's record after the commit, or the first error text. Takes the
// group lock around the file swap and the commit; the upload runs outside it.
boost::asio::awaitable<Result<store::Contact>> update_group_avatar(Groups& groups, std::string conv,
                                                                   std::vector<std::uint8_t> image);

}  // namespace lumbrio::client::groups
