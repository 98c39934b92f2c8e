/*
 * Writes and removes a story's sealed media on disk. Both functions derive the path from the
 * store, the profile directory and the story id, so the id is enough to remove what was written.
 */
#include "apps/desktop/client/stories/story_file.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/stories/stories_log.h"
#include "apps/desktop/client/stories/texts.h"

#include <fstream>
#include <system_error>

namespace lumbrio::client::stories {

namespace fs = std::filesystem;

Result<void> write_story_file(Client& client, std::string_view story_id, std::span<const std::uint8_t> sealed) {
  const fs::path path = media::story_file_path(*client.store, client.profile_dir, story_id);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return Error(ec.message());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
  // Closing flushes the buffered bytes, so a write that fails only at that point still shows in
  // the test below. A file that could not be opened ends there too, and a partial one is removed.
  out.close();
  if (!out) {
    fs::remove(path, ec);
    return Error(std::make_error_code(std::errc::io_error).message());
  }
  return {};
}

void remove_story_file(Client& client, std::string_view story_id) {
  const fs::path path = media::story_file_path(*client.store, client.profile_dir, story_id);
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) log().warn(fmt::runtime(FILE_NOT_REMOVED_LOG), ec.message());
}

}  // namespace lumbrio::client::stories
