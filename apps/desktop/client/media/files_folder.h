// Names of the sealed files an account keeps in its "files" folder. Ids that
// come from peers name a file only when they have the form this program gives
// its own ids (32 lower-case hex digits), so no peer can point a name at
// another file ("avatar-me", a path, a name that folds onto another).
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace lumbrio::client::media {

// 32 lower-case hex digits: the form of every id this program makes.
bool is_file_id(std::string_view id) noexcept;

std::filesystem::path files_folder(const std::filesystem::path& account_dir);

// "{id}.bin"; fails with "dosya yok" for an id that is not a file id.
Result<std::filesystem::path> attachment_file_path(const std::filesystem::path& account_dir, std::string_view message_id);

// Removes a message's attachment file when its id names one; a missing file
// and a failed removal are ignored (the message goes either way).
void remove_attachment_file(const std::filesystem::path& account_dir, std::string_view message_id);

// "stk-{id}.bin"; fails with "dosya yok" for an id that is not a file id.
Result<std::filesystem::path> sticker_file_path(const std::filesystem::path& account_dir, std::string_view sticker_id);

// "avatar-{tag}.bin" with the keyed tag of "f:{id}" for a user or group;
// "avatar-me.bin" for the user's own photo (no id).
std::filesystem::path avatar_file_path(const store::Store& store, const std::filesystem::path& account_dir,
                                       std::optional<std::string_view> id);

// "story-{id}.bin" for a file id, else "story-" and the keyed tag of "story:{id}".
std::filesystem::path story_file_path(const store::Store& store, const std::filesystem::path& account_dir,
                                      std::string_view story_id);

// Writes a file of the folder whole: into a temporary beside it, then renamed
// over it, so a reader never sees half a file. Creates the missing folders.
Result<void> replace_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::client::media
