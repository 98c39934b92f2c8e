/*
 * Builds the paths of an account's ".bin" files and replaces such a file as a whole. Attachment
 * and sticker ids pass one form check and can fail; avatars and stories always get a path, because
 * a keyed tag from the store stands in where the id is not used as it is. The path builders
 * neither create nor look for a file, so a returned path may name nothing yet.
 */
#include "apps/desktop/client/media/files_folder.h"

#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/sealing.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace lumbrio::client::media {
namespace {

// Joins without any check: callers pass an id that is_file_id accepted, a fixed word or a record
// tag.
std::filesystem::path in_folder(const std::filesystem::path& account_dir, std::string_view prefix,
                                std::string_view id) {
  std::string name(prefix);
  name += id;
  name += ".bin";
  return files_folder(account_dir) / name;
}

Result<std::filesystem::path> named_by_id(const std::filesystem::path& account_dir, std::string_view prefix,
                                          std::string_view id) {
  if (!is_file_id(id)) return fail(NO_FILE_TEXT);
  return in_folder(account_dir, prefix, id);
}

}  // namespace

// Explicit ranges keep the answer independent of the locale. Upper-case digits are refused, and
// the length test also turns away an empty id.
bool is_file_id(std::string_view id) noexcept {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::filesystem::path files_folder(const std::filesystem::path& account_dir) { return account_dir / store::FILES_FOLDER; }

Result<std::filesystem::path> attachment_file_path(const std::filesystem::path& account_dir,
                                                   std::string_view message_id) {
  return named_by_id(account_dir, "", message_id);
}

void remove_attachment_file(const std::filesystem::path& account_dir, std::string_view message_id) {
  auto path = attachment_file_path(account_dir, message_id);
  if (!path) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing.
  std::filesystem::remove(*path, ignored);
}

Result<std::filesystem::path> sticker_file_path(const std::filesystem::path& account_dir,
                                                std::string_view sticker_id) {
  return named_by_id(account_dir, "stk-", sticker_id);
}

std::filesystem::path avatar_file_path(const store::Store& store, const std::filesystem::path& account_dir,
                                       std::optional<std::string_view> id) {
  if (!id) return in_folder(account_dir, "avatar-", "me");
  // The "f:" keeps avatar tags apart from story tags made with the same key: id "ab" is tagged as
  // "f:ab" here and as "story:ab" there.
  return in_folder(account_dir, "avatar-", store::record_tag(store.tag_key(), "f:" + std::string(*id)));
}

std::filesystem::path story_file_path(const store::Store& store, const std::filesystem::path& account_dir,
                                      std::string_view story_id) {
  if (is_file_id(story_id)) return in_folder(account_dir, "story-", story_id);
  return in_folder(account_dir, "story-", store::record_tag(store.tag_key(), "story:" + std::string(story_id)));
}

Result<void> replace_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  if (auto made = store::create_private_dirs(file.parent_path()); !made) return made;
  std::filesystem::path temporary = file;
  // "x.bin" is written as "x.bin.yeni" in the same folder, so the rename stays within one file
  // system.
  temporary += ".yeni";
  if (auto written = store::write_private_file(temporary, bytes); !written) return written;
  std::error_code renamed;
  std::filesystem::rename(temporary, file, renamed);
  if (!renamed) return {};
  // The rename failed, so an earlier file keeps its content and only the temporary is cleared
  // away; the rename's error is the one reported.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return Error(fmt::format("{}: {}", file.string(), renamed.message()));
}

}  // namespace lumbrio::client::media
