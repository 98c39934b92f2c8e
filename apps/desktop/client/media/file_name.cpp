#include "apps/desktop/client/media/file_name.h"

#include "base/text.h"

namespace lumbrio::client::media {
namespace {

constexpr std::string_view REFUSED_CHARS = "\"*:<>?|";

// The marks that reorder what is drawn after them (U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069), so "rapor\u202Efdp.exe" cannot pass for
// "raporexe.pdf"; in UTF-8 all are E2 80 xx or E2 81 xx. Returns their length.
std::size_t direction_mark_at(std::string_view s, std::size_t i) {
  if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xE2) return 0;
  const auto second = static_cast<unsigned char>(s[i + 1]);
  const auto third = static_cast<unsigned char>(s[i + 2]);
  if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) return 3;
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
  return 0;
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name = name.substr(slash + 1);

  std::string kept;
  kept.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (const std::size_t mark = direction_mark_at(name, i)) {
      i += mark - 1;
      continue;
    }
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 32 || c == 127 || REFUSED_CHARS.find(static_cast<char>(c)) != std::string_view::npos) continue;
    // U+0080..U+009F are written 0xC2 0x80..0x9F.
    if (c == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    kept.push_back(static_cast<char>(c));
  }

  std::string_view view = lumbrio::trim(kept);
  while (!view.empty() && view.front() == '.') view.remove_prefix(1);
  while (!view.empty() && view.back() == '.') view.remove_suffix(1);
  view = lumbrio::cut_chars(view, FILE_NAME_MAX_CHARS);
  return view.empty() ? std::string(DEFAULT_FILE_NAME) : std::string(view);
}

}  // namespace lumbrio::client::media
