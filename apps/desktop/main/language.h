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

// Writes "en" or "tr", making the folder first; false when it cannot.
bool write_language_file(const std::filesystem::path& file, bool english);

// The user's choice: the back end writes in it from now on, and the file in
// the roaming folder lets the next start use it before the page has loaded.
// A file that cannot be written changes nothing else.
void choose_language(bool english);

}  // namespace lumbrio::desktop
