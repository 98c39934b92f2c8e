#include "apps/desktop/client/stories/stories.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"

namespace lumbrio::client::stories {

Result<std::vector<store::Story>> load_stories(store::Store& store) {
  auto stored = store::kv_get_stories(store);
  if (!stored) return stored.error();
  if (!*stored) return std::vector<store::Story>{};
  return std::move(**stored);
}

Result<void> save_stories(store::Store& store, const std::vector<store::Story>& stories) {
  return store::kv_set_stories(store, stories);
}

boost::asio::awaitable<Result<void>> change_stories(Stories& stories, StoryChange change) {
  auto guard = co_await stories.list_lock.lock();
  Client& client = stories.client();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    auto list = load_stories(*client.store);
    if (!list) return list.error();
    if (auto changed = change(*list); !changed) return changed;
    return save_stories(*client.store, *list);
  });
}

bool is_story_color(std::string_view text) noexcept {
  if (text.size() != 7 || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace lumbrio::client::stories
