// Reading the language file.
#include "apps/desktop/main/language.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/utf8.h"
#include "base/text.h"

#include <fstream>
#include <iterator>
#include <string>

namespace lumbrio::desktop {

std::optional<std::filesystem::path> language_file_path(const std::optional<std::filesystem::path>& app_data) {
  if (!app_data) return std::nullopt;
  return *app_data / std::string(APP_IDENTIFIER) / std::string(LANGUAGE_FILE);
}

bool read_english_ui(const std::optional<std::filesystem::path>& file) {
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || !is_valid_utf8(text)) return false;
  return trim(text) == "en";
}

}  // namespace lumbrio::desktop
