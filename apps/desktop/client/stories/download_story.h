// Downloading a story's media into the files folder, at most once at a time
// per story: a download runs under "s:{id}" in the account's set of running
// downloads, which attachment downloads share.
#pragma once

#include "apps/desktop/client/media/media_state.h"
#include "apps/desktop/client/stories/stories.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

namespace lumbrio::client::stories {

// An unknown story, a text story, one already here or one being downloaded
// now: nothing to do. The running mark is cleared in every case.
boost::asio::awaitable<Result<void>> download_story_media(Stories& stories, media::MediaState& media,
                                                          std::string story_id);

// download_story_media in the background; a failure is logged.
void spawn_story_download(const std::shared_ptr<Stories>& stories, const std::shared_ptr<media::MediaState>& media,
                          std::string story_id);

}  // namespace lumbrio::client::stories
