/*
 * Removes a story of the user's own from the list and queues the deletion notice in the same edit,
 * so a failure to queue it is returned as the edit's error. Only after that edit is saved are the
 * outbox flushed, the file removed and the change signalled.
 */
#include "apps/desktop/client/stories/delete_story.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/stories/story_file.h"
#include "apps/desktop/client/stories/texts.h"
#include "apps/desktop/net/blocking.h"
#include "proto/payload.h"

#include <algorithm>

namespace lumbrio::client::stories {

namespace asio = boost::asio;

asio::awaitable<Result<void>> delete_story(Stories& stories, std::string story_id) {
  Client& client = stories.client();
  const auto me = current_me(client);
  if (!me) co_return fail(NO_STORY_TEXT);
  // Gone here and queued for the audience together.
  auto saved = co_await edit_stories(stories, [&](std::vector<store::Story>& list) -> Result<bool> {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const store::Story& s) { return s.id == story_id && s.author == me->user_id; });
    // Changes nothing; the caller turns false into "no such story".
    if (it == list.end()) return false;
    // Taken out before the erase, which destroys the story and its list.
    std::vector<std::string> recipients = std::move(it->audience);
    // The user's own id is added so that their other devices drop the story too.
    recipients.push_back(me->user_id);
    list.erase(it);
    proto::Payload payload = proto::payload::StoryDelete{{story_id}};
    auto queued = messaging::queue_payload_row(client, std::string(STORY_CONV), std::move(payload), std::move(recipients));
    if (!queued) return queued.error();
    return true;
  });
  if (!saved) co_return saved.error();
  if (!*saved) co_return fail(NO_STORY_TEXT);
  messaging::start_flush(client);
  co_await net::run_blocking(client.blocking, [&] { remove_story_file(client, story_id); });
  messaging::emit_signal(client, events::STORIES);
  co_return Result<void>{};
}

}  // namespace lumbrio::client::stories
