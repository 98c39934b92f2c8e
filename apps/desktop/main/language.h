// The language file `dil.txt` in the program's roaming folder: "en" makes the
// back end write English; anything else, or no file, keeps Turkish.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumbrio::desktop {

inline constexpr std::string_view LANGUAGE_FILE = "dil.txt";

// None when there is no roaming folder.
std::optional<std::filesystem::path> language_file_path(const std::optional<std::filesystem::path>& app_data);

// True for a readable UTF-8 file holding "en" between white space.
bool read_english_ui(const std::optional<std::filesystem::path>& file);

}  // namespace lumbrio::desktop
