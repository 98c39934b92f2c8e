/*
 * Turns the stored list into views for the front end: the load runs on the blocking pool, then
 * expired stories are skipped and the rest converted one by one in the coroutine.
 */
#include "apps/desktop/client/stories/story_list.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/net/blocking.h"
#include "base/saturating.h"

#include <algorithm>
#include <string>

namespace lumbrio::client::stories {

boost::asio::awaitable<Result<std::vector<StoryView>>> story_list(Stories& stories) {
  Client& client = stories.client();
  const auto me = current_me(client);
  const std::string own = me ? me->user_id : std::string();
  const std::int64_t now = std::max<std::int64_t>(now_ms(client), 0);
  auto list = co_await net::run_blocking(client.blocking, [&] { return load_stories(*client.store); });
  if (!list) co_return list.error();
  std::vector<StoryView> views;
  views.reserve(list->size());
  // A story dated ahead of the clock has a negative age and is listed; the saturating subtraction
  // keeps extreme timestamps from overflowing.
  for (const auto& story : *list) {
    // A story of exactly a day is gone.
    if (saturating_sub(now, story.ts) >= STORY_TTL_MS) continue;
    auto view = story_view(story);
    view.mine = story.author == own;
    views.push_back(std::move(view));
  }
  co_return views;
}

}  // namespace lumbrio::client::stories
