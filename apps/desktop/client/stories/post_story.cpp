// Posting a story, in the order its refusals are checked.
#include "apps/desktop/client/stories/post_story.h"

#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/client/stories/stories_log.h"
#include "apps/desktop/client/stories/story_file.h"
#include "apps/desktop/client/stories/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "base/text.h"

#include <algorithm>

namespace lumbrio::client::stories {

namespace asio = boost::asio;

namespace {

bool listed(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Trimmed and cut; empty counts as none.
std::optional<std::string> clean(const std::optional<std::string>& text, std::size_t max_chars) {
  if (!text) return std::nullopt;
  // Trimmed before the cut, so that leading spaces do not use up the limit: with a limit of 3, "
  // abcd" gives "abc".
  std::string kept(cut_chars(trim(*text), max_chars));
  if (kept.empty()) return std::nullopt;
  return kept;
}

struct Prepared {
  std::string own_id;
  std::vector<std::string> audience;
};

// Steps before anything is sealed or stored; blocking.
Result<Prepared> prepare(Client& client) {
  const auto me = current_me(client);
  if (!me) return fail(NOT_REGISTERED_TEXT);
  const store::Settings settings = people::account_settings(client);
  auto contacts = store::load_contacts(*client.store);
  if (!contacts) return contacts.error();
  auto audience = story_audience(contacts->contacts, settings, me->user_id);
  // Refused before the file is sealed or uploaded, so a story nobody would get costs no transfer.
  if (audience.empty()) return fail(NO_AUDIENCE_TEXT);
  return Prepared{me->user_id, std::move(audience)};
}

// Seals, checks the type, keeps the file and uploads it; the file is gone
// again when the upload fails.
asio::awaitable<Result<store::Attachment>> store_media(Client& client, const std::string& id, const StoryFile& file) {
  // A file of exactly the limit passes.
  if (file.bytes.size() > STORY_MAX_FILE_BYTES) co_return fail(STORY_TOO_BIG_TEXT);
  auto sealed = co_await media::seal_file_on(client.blocking, file.bytes, file.name, client.random);
  if (!sealed) co_return sealed.error();
  const std::string& mime = sealed->ref.mime;
  // The type is known only from the sealed file's ref. Nothing is on disk yet, so this refusal has
  // nothing to clean up.
  if (!mime.starts_with("image/") && !mime.starts_with("video/")) co_return fail(NOT_PHOTO_OR_VIDEO_TEXT);
  auto written = co_await net::run_blocking(client.blocking, [&] { return write_story_file(client, id, sealed->sealed); });
  if (!written) co_return written.error();
  auto blob = co_await media::upload_blob(client, sealed->sealed, std::nullopt);
  if (!blob) {
    co_await net::run_blocking(client.blocking, [&] { remove_story_file(client, id); });
    co_return blob.error();
  }
  // The server gives the blob id, and the audience needs it in the ref to download the file.
  sealed->ref.blob = std::move(*blob);
  // The file is already in the folder, so the attachment starts out as local and is never
  // downloaded here.
  co_return store::Attachment{std::move(sealed->ref), true};
}

asio::awaitable<void> drop_file(Client& client, const store::Story& story) {
  if (story.file) co_await net::run_blocking(client.blocking, [&] { remove_story_file(client, story.id); });
}

}  // namespace

// Picks the story's audience in the order of the contacts. Say A has `last_ts` 5, B has 0 and C
// has 9, and the list is B and C: "only" gives B and C, "except" gives A, and any other setting
// gives A and C. Listed ids that are not contacts have no effect.
std::vector<std::string> story_audience(const std::vector<store::Contact>& contacts, const store::Settings& settings,
                                        std::string_view own_id) {
  const std::string& privacy = settings.story_privacy;
  std::vector<std::string> audience;
  for (const auto& c : contacts) {
    // Comes before the privacy setting, so a blocked contact stays out even when "only" lists
    // them.
    if (c.group || c.blocked || c.user_id == own_id) continue;
    bool shown;
    if (privacy == "only") {
      // `last_ts` does not count here: being listed is enough.
      shown = listed(settings.story_list, c.user_id);
    } else if (privacy == "except") {
      shown = c.last_ts > 0 && !listed(settings.story_list, c.user_id);
    } else {
      // Also the branch for an empty or unknown setting.
      shown = c.last_ts > 0;
    }
    if (shown) audience.push_back(c.user_id);
  }
  return audience;
}

asio::awaitable<Result<StoryView>> post_story(Stories& stories, StoryDraft draft) {
  Client& client = stories.client();
  auto prepared = co_await net::run_blocking(client.blocking, [&] { return prepare(client); });
  if (!prepared) co_return prepared.error();

  store::Story story;
  // Made before the media is stored, because the file is kept under the story's id.
  story.id = messaging::new_message_id(client.random);
  story.author = prepared->own_id;
  story.caption = clean(draft.caption, STORY_CAPTION_MAX_CHARS);
  story.text = clean(draft.text, STORY_TEXT_MAX_CHARS);
  // A colour that is not one of the story colours is dropped without an error.
  if (draft.bg && is_story_color(*draft.bg)) story.bg = std::move(draft.bg);
  if (draft.file) {
    auto file = co_await store_media(client, story.id, *draft.file);
    if (!file) co_return file.error();
    story.file = std::move(*file);
  } else if (!story.text) {
    // A caption alone is not enough: without a file there must be text left after trimming.
    co_return fail(EMPTY_STORY_TEXT);
  }
  // Taken after the upload, so a slow transfer does not make the story older.
  story.ts = now_ms(client);
  // The author has no need to open their own story for it to count as seen.
  story.seen = true;
  story.audience = prepared->audience;

  proto::payload::Story payload;
  payload.id = story.id;
  // Only the ref is sent; whether the file is local concerns this device alone.
  if (story.file) payload.file = story.file->r;
  payload.text = story.text;
  payload.bg = story.bg;
  payload.caption = story.caption;
  payload.ts = story.ts;

  // Listed and queued together; nothing of a story that is not stays behind.
  auto listed = co_await change_stories(stories, [&](std::vector<store::Story>& list) -> Result<void> {
    // Copied, since the story is still needed for the clean-up and for the returned view.
    list.push_back(story);
    // An error here fails the edit as a whole, so the story is not listed without its outbox row.
    return messaging::queue_payload_row(client, std::string(STORY_CONV), std::move(payload), prepared->audience);
  });
  if (!listed) {
    // The list edit does not cover the files folder, so the file is removed by hand. For a text
    // story this does nothing.
    co_await drop_file(client, story);
    co_return listed.error();
  }
  messaging::start_flush(client);
  messaging::emit_signal(client, events::STORIES);
  StoryView view = story_view(story);
  // `story_view` is given the story alone, so ownership is set here, where the author is known to
  // be this user.
  view.mine = true;
  co_return view;
}

}  // namespace lumbrio::client::stories
