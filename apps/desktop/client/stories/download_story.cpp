/*
 * Fetches a story's sealed media, checks that it opens, keeps it in the files folder and marks the
 * story as local. The public call looks the story up and claims the download under its key, then
 * `fetch` does the work. The mark is set only after the file is written, so a story marked local
 * has been through every check.
 */
#include "apps/desktop/client/stories/download_story.h"

#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/image_format.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/stories/stories_log.h"
#include "apps/desktop/client/stories/story_file.h"
#include "apps/desktop/client/stories/texts.h"
#include "apps/desktop/net/blocking.h"

#include <algorithm>

#include <fmt/format.h>

namespace lumbrio::client::stories {

namespace asio = boost::asio;

namespace {

asio::awaitable<Result<void>> fetch(Stories& stories, const std::string& id, const proto::FileRef& ref) {
  Client& client = stories.client();
  auto sealed = co_await media::download_blob(client, ref.blob, STORY_DOWNLOAD_MAX_BYTES, std::nullopt);
  if (!sealed) co_return sealed.error();
  auto checked = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    // Opened only to prove that the key and digest fit and to judge the picture. What gets written
    // below is the sealed form.
    auto opened = media::decrypt_file(ref, *sealed);  // wiped as it goes
    if (!opened) return opened.error();
    // A picture that can never be drawn is not kept; videos and the rest are the viewer's to judge.
    if (media::sniff_image_format(opened->span())) {
      if (auto drawable = media::drawable_picture(opened->span()); !drawable) return drawable.error();
    }
    return write_story_file(client, id, *sealed);
  });
  if (!checked) co_return checked;
  auto marked = co_await change_stories(stories, [&](std::vector<store::Story>& list) -> Result<void> {
    auto it = std::find_if(list.begin(), list.end(), [&](const store::Story& s) { return s.id == id; });
    // The list may have changed during the download. A story that is gone by now is left alone and
    // is no error.
    if (it != list.end() && it->file) it->file->local = true;
    return {};
  });
  if (!marked) co_return marked;
  messaging::emit_signal(client, events::STORIES);
  co_return Result<void>{};
}

}  // namespace

asio::awaitable<Result<void>> download_story_media(Stories& stories, media::MediaState& media, std::string story_id) {
  Client& client = stories.client();
  auto list = co_await net::run_blocking(client.blocking, [&] { return load_stories(*client.store); });
  if (!list) co_return list.error();
  auto it = std::find_if(list->begin(), list->end(), [&](const store::Story& s) { return s.id == story_id; });
  if (it == list->end() || !it->file || it->file->local) co_return Result<void>{};
  const proto::FileRef ref = it->file->r;

  // Released when this object goes out of scope, so it has to live until `fetch` is done.
  media::RunningDownload running(media, "s:" + story_id);
  // Another download of this story holds the key and will finish the work.
  if (!running.owned()) co_return Result<void>{};
  co_return co_await fetch(stories, story_id, ref);
}

void spawn_story_download(const std::shared_ptr<Stories>& stories, const std::shared_ptr<media::MediaState>& media,
                          std::string story_id) {
  // The lambda captures nothing and takes the pointers as parameters. Parameters are kept in the
  // coroutine's frame, while captures would go with the lambda object as soon as this call
  // returns.
  spawn(stories->client(), [](std::shared_ptr<Stories> stories, std::shared_ptr<media::MediaState> media,
                              std::string id) -> asio::awaitable<void> {
    auto done = co_await download_story_media(*stories, *media, std::move(id));
    if (!done) log().warn(fmt::runtime(DOWNLOAD_FAILED_LOG), done.error().for_log());
  }(stories, media, std::move(story_id)));
}

}  // namespace lumbrio::client::stories
