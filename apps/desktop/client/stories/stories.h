// The stories of one account: every story it knows (its own and those
// received) as one list in kv "stories". Every change of the list is one
// load-change-save under the account's story lock, so that two changes made
// at once (a post, a download, an incoming view) never undo each other.
#pragma once

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/net/async_mutex.h"
#include "apps/desktop/store/stories.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::stories {

inline constexpr std::uint64_t STORY_MAX_FILE_BYTES = 31'457'280;
inline constexpr std::uint64_t STORY_DOWNLOAD_MAX_BYTES = 31'458'304;
inline constexpr std::size_t STORY_TEXT_MAX_CHARS = 700;
inline constexpr std::size_t STORY_CAPTION_MAX_CHARS = 500;
inline constexpr std::int64_t STORY_TTL_MS = 86'400'000;
// The conversation id story payloads are queued under.
inline constexpr std::string_view STORY_CONV = "story";

// The story state of one account; owned by the account object.
class Stories {
 public:
  explicit Stories(std::shared_ptr<Devices> devices) : devices(std::move(devices)) {}
  Stories(const Stories&) = delete;
  Stories& operator=(const Stories&) = delete;

  Client& client() const { return *devices->client; }

  const std::shared_ptr<Devices> devices;
  // Held around every load-change-save of the list.
  net::AsyncMutex list_lock{LockName::stories};
};

// No list gives the empty one, and so does a list that could not be read
// (moved aside); an error only from the database. Blocking.
Result<std::vector<store::Story>> load_stories(store::Store& store);
// Blocking.
Result<void> save_stories(store::Store& store, const std::vector<store::Story>& stories);

// Loads the list under the story lock, lets `change` alter it and saves it,
// in one store transaction that also holds what `change` writes (the outbox
// row that sends the change, say); a load error or an error of `change`
// saves nothing. `change` runs on the blocking pool.
using StoryChange = std::function<Result<void>(std::vector<store::Story>&)>;
boost::asio::awaitable<Result<void>> change_stories(Stories& stories, StoryChange change);

// As change_stories, but the list is saved only when `edit` says it changed
// it (else what `edit` wrote is dropped too); true when saved.
using StoryEdit = std::function<Result<bool>(std::vector<store::Story>&)>;
boost::asio::awaitable<Result<bool>> edit_stories(Stories& stories, StoryEdit edit);

// "#" and six hex digits, in either case.
bool is_story_color(std::string_view text) noexcept;

}  // namespace lumbrio::client::stories
