// The user's own file is read on the blocking pool; everything else is the
// story services' work.
#include "apps/desktop/main/bridge/story_commands.h"
#include "apps/desktop/main/bridge/chosen_file.h"

#include "apps/desktop/client/stories/delete_story.h"
#include "apps/desktop/client/stories/download_story.h"
#include "apps/desktop/client/stories/open_story.h"
#include "apps/desktop/client/stories/post_story.h"
#include "apps/desktop/client/stories/texts.h"
#include "apps/desktop/net/blocking.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace stories = client::stories;

// Shared end of both posting commands. The draft is taken by value, so this coroutine's frame owns
// it until it is moved into post_story.
asio::awaitable<Answer> post(Call& call, stories::StoryDraft draft) {
  auto view = co_await stories::post_story(*call.account->stories, std::move(draft));
  if (!view) co_return error_of(view);
  co_return Answer::json(stories::story_view_json(*view));
}

// The file chosen for a story, under its size limit; blocking.
Result<stories::StoryFile> read_story_file(const HandedPaths& handed, const std::string& path) {
  // The size limit travels with the text that refuses a larger file, so the reader can answer in
  // the story's own words.
  constexpr FileLimits limits{stories::STORY_MAX_FILE_BYTES, stories::STORY_TOO_BIG_TEXT, {}};
  auto bytes = read_chosen_file(handed, path, limits);
  if (!bytes) return bytes.error();
  const auto content = bytes->span();
  // Keeps the last part of the path, so "/home/a/x.png" gives the name "x.png" and the user's
  // folders stay out of the draft. The content is copied because the buffer it is viewed through
  // ends with this function.
  return stories::StoryFile{fs::path(path).filename().string(), {content.begin(), content.end()}};
}

}  // namespace

asio::awaitable<Answer> post_story_file(Call& call) {
  const auto& path = call.args.get<std::string>(0);
  // The lambda holds references to call and path. That works because this coroutine stays
  // suspended, with its frame intact, until the blocking read is done; starting the read without
  // awaiting it would leave them dangling.
  auto file = co_await net::run_blocking(call.client->blocking, [&] { return read_story_file(*call.services.handed, path); });
  if (!file) co_return error_of(file);
  stories::StoryDraft draft;
  draft.file = std::move(*file);
  // The caption is optional, and its absence is passed on for the story service to deal with.
  draft.caption = call.args.optional<std::string>(1);
  co_return co_await post(call, std::move(draft));
}

// Fills text and background where the file command fills file and caption; the members not set
// here keep their defaults.
asio::awaitable<Answer> post_story_text(Call& call) {
  stories::StoryDraft draft;
  draft.text = call.args.get<std::string>(0);
  draft.bg = call.args.optional<std::string>(1);
  co_return co_await post(call, std::move(draft));
}

// Needs the media service beside the stories one. Success answers null, not the media: a page gets
// the bytes through story_data.
asio::awaitable<Answer> download_story(Call& call) {
  auto done = co_await stories::download_story_media(*call.account->stories, *call.account->media,
                                                     call.args.get<std::string>(0));
  if (!done) co_return error_of(done);
  co_return Answer::null();
}

asio::awaitable<Answer> story_data(Call& call) {
  auto bytes = co_await stories::story_data(*call.account->stories, call.args.get<std::string>(0));
  if (!bytes) co_return error_of(bytes);
  co_return Answer::raw(std::move(*bytes));
}

asio::awaitable<Answer> view_story(Call& call) {
  auto done = co_await stories::view_story(*call.account->stories, call.args.get<std::string>(0));
  if (!done) co_return error_of(done);
  co_return Answer::null();
}

asio::awaitable<Answer> delete_story(Call& call) {
  auto done = co_await stories::delete_story(*call.account->stories, call.args.get<std::string>(0));
  if (!done) co_return error_of(done);
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
