/*
 * Every story edit takes one path: edit_stories awaits the list lock, then a job on the blocking
 * pool opens a transaction, loads the list, runs the callback on it, saves and commits.
 * change_stories goes the same way, with a callback that counts any success as a change.
 * load_stories and save_stories take no lock themselves.
 */
#include "apps/desktop/client/stories/stories.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/transaction.h"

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

boost::asio::awaitable<Result<bool>> edit_stories(Stories& stories, StoryEdit edit) {
  // Awaited before the job is handed to the pool, so waiting for another edit suspends this
  // coroutine instead of a pool thread.
  auto guard = co_await stories.list_lock.lock();
  Client& client = stories.client();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<bool> {
    store::Transaction tx(*client.store);
    if (!tx.begun()) return tx.begun().error();
    auto list = load_stories(*client.store);
    if (!list) return list.error();
    auto changed = edit(*list);
    // An error and a plain false both return before the save and the commit.
    if (!changed || !*changed) return changed;
    if (auto saved = save_stories(*client.store, *list); !saved) return saved.error();
    if (auto committed = tx.commit(); !committed) return committed.error();
    return true;
  });
}

boost::asio::awaitable<Result<void>> change_stories(Stories& stories, StoryChange change) {
  auto saved = co_await edit_stories(stories, [&](std::vector<store::Story>& list) -> Result<bool> {
    if (auto changed = change(list); !changed) return changed.error();
    return true;
  });
  if (!saved) co_return saved.error();
  co_return Result<void>{};
}

bool is_story_color(std::string_view text) noexcept {
  // The size test comes first, so empty text returns before text[0] is read.
  if (text.size() != 7 || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace lumbrio::client::stories
