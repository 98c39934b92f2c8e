// Posting, fetching, opening, marking and deleting stories as commands.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Tasks. A file over the story limit is refused before it is read.
boost::asio::awaitable<Answer> post_story_file(Call& call);
boost::asio::awaitable<Answer> post_story_text(Call& call);
boost::asio::awaitable<Answer> download_story(Call& call);

// The decrypted media as raw bytes.
boost::asio::awaitable<Answer> story_data(Call& call);
boost::asio::awaitable<Answer> view_story(Call& call);
boost::asio::awaitable<Answer> delete_story(Call& call);

}  // namespace lumbrio::bridge
