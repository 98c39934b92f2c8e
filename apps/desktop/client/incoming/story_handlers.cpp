// Incoming stories, views of the user's own stories and deletions, each one
// load-change-save of the story list under its lock.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/stories/download_story.h"
#include "apps/desktop/client/stories/story_file.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "base/saturating.h"
#include "base/text.h"
#include "proto/group_access.h"

#include <algorithm>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

bool starts_with_any(std::string_view mime, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return mime.starts_with(p); });
}

// A sender the user knows: a record the user wrote to or that holds a
// message, or a member of a group the user is in. A record that only a
// profile made is no acquaintance. Blocking.
Result<bool> known_sender(Client& client, std::string_view own_id, std::string_view sender) {
  auto record = store::load_contact(*client.store, sender);
  if (!record) return record.error();
  if (!*record) return false;
  if ((*record)->trusted || (*record)->last_ts != 0) return true;
  auto all = store::load_contacts(*client.store);
  if (!all) return all.error();
  return std::any_of(all->contacts.begin(), all->contacts.end(), [&](const store::Contact& c) {
    return c.group && !c.group->left && proto::find_member(c.group->state.members, own_id) &&
           proto::find_member(c.group->state.members, sender);
  });
}

// The entry to list, or none when the story is ignored. Blocking.
Result<std::optional<store::Story>> build_story(Client& client, const EnvelopeContext& ctx, pl::Story& s) {
  if (!ctx.from_me) {
    auto known = known_sender(client, ctx.me.user_id, ctx.from_user);
    if (!known) return known.error();
    if (!*known) return std::nullopt;
  }
  store::Story story;
  if (s.file) {
    if (auto clean = media::sanitize_file_ref(*s.file); !clean) return clean.error();
    if (!starts_with_any(s.file->mime, {"image/", "video/"}) || s.file->size > stories::STORY_MAX_FILE_BYTES)
      return std::nullopt;
    story.file = store::Attachment{std::move(*s.file), false};
  }
  if (s.text) {
    std::string text(cut_chars(*s.text, stories::STORY_TEXT_MAX_CHARS));
    if (!trim(text).empty()) story.text = std::move(text);
  }
  if (!story.file && !story.text) return std::nullopt;
  story.id = std::move(s.id);
  story.author = ctx.from_user;
  story.ts = ctx.ts;
  if (s.bg && stories::is_story_color(*s.bg)) story.bg = std::move(s.bg);
  if (s.caption) story.caption = std::string(cut_chars(*s.caption, stories::STORY_CAPTION_MAX_CHARS));
  story.seen = ctx.from_me;  // posted from one of the user's devices
  return std::optional<store::Story>(std::move(story));
}

}  // namespace

asio::awaitable<Result<>> handle_story(Incoming& incoming, const EnvelopeContext& ctx, pl::Story payload) {
  Client& client = incoming.client();
  if (saturating_sub(now_ms(client), ctx.ts) >= STORY_MAX_AGE_MS) co_return Result<>();
  if (payload.id.empty() || payload.id.size() > STORY_ID_MAX_BYTES) co_return Result<>();
  auto built = co_await net::run_blocking(client.blocking, [&] { return build_story(client, ctx, payload); });
  if (!built) co_return built.error();
  if (!*built) co_return Result<>();
  const std::string id = (*built)->id;
  const bool with_file = (*built)->file.has_value();
  auto added = co_await stories::edit_stories(*incoming.stories, [&](std::vector<store::Story>& list) -> Result<bool> {
    if (std::any_of(list.begin(), list.end(), [&](const store::Story& s) { return s.id == id; })) return false;
    list.push_back(std::move(**built));
    return true;
  });
  if (!added) co_return added.error();
  if (!*added) co_return Result<>();
  messaging::emit_signal(client, events::STORIES);
  if (with_file) stories::spawn_story_download(incoming.stories, incoming.media, id);
  co_return Result<>();
}

asio::awaitable<Result<>> handle_story_view(Incoming& incoming, const EnvelopeContext& ctx, pl::StoryView view) {
  if (ctx.from_me) co_return Result<>();
  auto seen = co_await stories::edit_stories(*incoming.stories, [&](std::vector<store::Story>& list) -> Result<bool> {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const store::Story& s) { return s.id == view.id && s.author == ctx.me.user_id; });
    if (it == list.end() || !proto::list_contains(it->audience, ctx.from_user)) return false;
    return it->views.emplace(ctx.from_user, ctx.ts).second;  // a second view keeps the first time
  });
  if (!seen) co_return seen.error();
  if (*seen) messaging::emit_signal(incoming.client(), events::STORIES);
  co_return Result<>();
}

asio::awaitable<Result<>> handle_story_delete(Incoming& incoming, const EnvelopeContext& ctx,
                                              pl::StoryDelete removal) {
  Client& client = incoming.client();
  std::vector<std::string> removed;
  auto saved = co_await stories::edit_stories(*incoming.stories, [&](std::vector<store::Story>& list) -> Result<bool> {
    std::erase_if(list, [&](const store::Story& s) {
      const bool gone = s.author == ctx.from_user && proto::list_contains(removal.ids, s.id);
      if (gone) removed.push_back(s.id);
      return gone;
    });
    return !removed.empty();
  });
  if (!saved) co_return saved.error();
  if (!*saved) co_return Result<>();
  co_await net::run_blocking(client.blocking, [&] {
    for (const auto& id : removed) stories::remove_story_file(client, id);
  });
  messaging::emit_signal(client, events::STORIES);
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
