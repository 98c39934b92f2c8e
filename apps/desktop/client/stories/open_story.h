// A story as its viewer opens it: its media decrypted for showing, and the
// mark that it was seen, which tells its author once.
#pragma once

#include "apps/desktop/client/stories/stories.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::stories {

// The story's plain media ("hikaye yok", "yazı hikayesi", "hikaye henüz
// inmedi", the file's or the opening's error).
boost::asio::awaitable<Result<SecretBytes>> story_data(Stories& stories, std::string story_id);

// A received story not seen yet becomes seen ("stories" emitted) and its
// author is sent a `story_view`; anything else, an unknown id included, does
// nothing.
boost::asio::awaitable<Result<void>> view_story(Stories& stories, std::string story_id);

}  // namespace lumbrio::client::stories
