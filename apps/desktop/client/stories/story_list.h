// The stories the front end lists: those younger than a day, in stored
// order, each marked whether it is the user's own. Listing removes nothing;
// the expired ones go with housekeeping.
#pragma once

#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/client/stories/story_view.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <vector>

namespace lumbrio::client::stories {

// Unregistered, no story is the user's own.
boost::asio::awaitable<Result<std::vector<StoryView>>> story_list(Stories& stories);

}  // namespace lumbrio::client::stories
