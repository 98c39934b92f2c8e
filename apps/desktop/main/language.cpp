// Reading and writing the language file.
#include "apps/desktop/main/language.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/utf8.h"
#include "apps/desktop/store/app_dirs.h"
#include "base/text.h"
#include "base/ui_text.h"

#include <fstream>
#include <iterator>
#include <string>

namespace lumbrio::desktop {

std::optional<std::filesystem::path> language_file_path(const std::optional<std::filesystem::path>& app_data) {
  if (!app_data) return std::nullopt;
  // A given folder yields app_data/APP_IDENTIFIER/dil.txt; nothing is created or checked here.
  return *app_data / std::string(APP_IDENTIFIER) / std::string(LANGUAGE_FILE);
}

bool read_english_ui(const std::optional<std::filesystem::path>& file) {
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A read error after a good open leaves only part of the text, so it counts as no choice instead
  // of being compared.
  if (in.bad() || !is_valid_utf8(text)) return false;
  // "en" followed by a line break counts as English; "EN" does not, since the comparison keeps
  // case.
  return trim(text) == "en";
}

bool write_language_file(const std::filesystem::path& file, bool english) {
  std::error_code ec;
  // The error code is not looked at: if the folder is still missing, opening the file fails and
  // the stream reports it below.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << (english ? "en" : "tr");
  // Closing flushes the buffered bytes, so a full disk shows up only here; testing the stream
  // before the close would miss it.
  out.close();
  return static_cast<bool>(out);
}

void choose_language(bool english) {
  // Set first, so the running program switches even when there is no roaming folder or the write
  // fails.
  set_english_ui(english);
  auto roaming = store::roaming_app_data_dir();
  if (const auto file = language_file_path(roaming ? std::optional(*roaming) : std::nullopt))
    (void)write_language_file(*file, english);
}

}  // namespace lumbrio::desktop
