// Deleting one of the user's own stories: gone from the list and the files
// folder, and a `story_delete` to its audience and the user's other devices.
#pragma once

#include "apps/desktop/client/stories/stories.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::stories {

// "hikaye yok" for an unknown id and for someone else's story.
boost::asio::awaitable<Result<void>> delete_story(Stories& stories, std::string story_id);

}  // namespace lumbrio::client::stories
