/*
 * Serves the viewer in two separate calls. `story_data` reads the sealed file and gives the opened
 * bytes in memory, without writing them to disk. `view_story` marks a received story as seen, and
 * only the call that made this change signals it and queues the notice to the author.
 */
#include "apps/desktop/client/stories/open_story.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/stories/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/private_files.h"
#include "proto/payload.h"

#include <algorithm>

namespace lumbrio::client::stories {

namespace asio = boost::asio;

asio::awaitable<Result<SecretBytes>> story_data(Stories& stories, std::string story_id) {
  Client& client = stories.client();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<SecretBytes> {
    auto list = load_stories(*client.store);
    if (!list) return list.error();
    auto it = std::find_if(list->begin(), list->end(), [&](const store::Story& s) { return s.id == story_id; });
    if (it == list->end()) return fail(NO_STORY_TEXT);
    if (!it->file) return fail(TEXT_STORY_TEXT);
    // Checked before the read, so a story still on its way gets its own text instead of a file
    // error.
    if (!it->file->local) return fail(NOT_DOWNLOADED_TEXT);
    auto sealed = store::read_secret_file(media::story_file_path(*client.store, client.profile_dir, story_id));
    if (!sealed) return sealed.error();
    return media::decrypt_file(it->file->r, sealed->span());
  });
}

asio::awaitable<Result<void>> view_story(Stories& stories, std::string story_id) {
  Client& client = stories.client();
  const auto me = current_me(client);
  // Empty when there is no registered user, and then no story with an author counts as one's own.
  const std::string own_id = me ? me->user_id : std::string();
  std::string author;
  auto seen = co_await edit_stories(stories, [&](std::vector<store::Story>& list) -> Result<bool> {
    auto it = std::find_if(list.begin(), list.end(), [&](const store::Story& s) { return s.id == story_id; });
    // An already seen story stops here, which is why opening it again sends no second notice.
    if (it == list.end() || it->seen || it->author == own_id) return false;
    it->seen = true;
    // Copied out because the list is only lent to this callback and the author is needed after it.
    author = it->author;
    return true;
  });
  if (!seen) co_return seen.error();
  if (!*seen) co_return Result<void>{};
  messaging::emit_signal(client, events::STORIES);
  proto::Payload payload = proto::payload::StoryView{story_id};
  co_return co_await messaging::enqueue_payload(client, author, std::move(payload));
}

}  // namespace lumbrio::client::stories
