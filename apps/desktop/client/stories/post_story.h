// Posting a story: the audience from the story privacy setting, the media
// sealed, kept and uploaded once, the entry listed, and one `story` payload
// queued to every member of the audience.
#pragma once

#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/client/stories/story_view.h"
#include "apps/desktop/store/contact.h"
#include "apps/desktop/store/settings.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::stories {

struct StoryFile {
  std::string name;  // the file's last path component; may be empty
  std::vector<std::uint8_t> bytes;
};

struct StoryDraft {
  std::optional<StoryFile> file;
  std::optional<std::string> text;
  std::optional<std::string> bg;
  std::optional<std::string> caption;
};

// The one-to-one conversations, not blocked and not the user's own, that the
// settings let see a story, in record order.
std::vector<std::string> story_audience(const std::vector<store::Contact>& contacts, const store::Settings& settings,
                                        std::string_view own_id);

// The view of the new story with `mine` true. Nothing of a story that fails
// stays behind: neither its file nor its entry.
boost::asio::awaitable<Result<StoryView>> post_story(Stories& stories, StoryDraft draft);

}  // namespace lumbrio::client::stories
