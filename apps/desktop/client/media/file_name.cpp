#include "apps/desktop/client/media/file_name.h"

#include "base/text.h"

namespace lumbrio::client::media {
namespace {

constexpr std::string_view REFUSED_CHARS = "\"*:<>?|";

// The marks that reorder what is drawn after them, so "rapor\u202Efdp.exe"
// cannot pass for "raporexe.pdf".
bool is_direction_mark(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_dropped(char32_t c) {
  return c < 32 || (c >= 127 && c <= 159) || is_direction_mark(c) ||
         (c < 128 && REFUSED_CHARS.find(static_cast<char>(c)) != std::string_view::npos);
}

}  // namespace

std::string sanitize_file_name(std::string_view raw) {
  // Decoded strictly before anything is dropped, so that no dropped character
  // can join the bytes around it into a mark or a control.
  const std::string valid = lumbrio::to_valid_utf8(raw);
  std::string_view name = valid;
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name = name.substr(slash + 1);

  std::string kept;
  kept.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    std::size_t len = 1;
    const char32_t c = lumbrio::decode_at(name, i, len);
    if (!is_dropped(c)) kept.append(name.substr(i, len));
    i += len;
  }

  std::string_view view = lumbrio::trim(kept);
  while (!view.empty() && view.front() == '.') view.remove_prefix(1);
  while (!view.empty() && view.back() == '.') view.remove_suffix(1);
  view = lumbrio::cut_chars(view, FILE_NAME_MAX_CHARS);
  return view.empty() ? std::string(DEFAULT_FILE_NAME) : std::string(view);
}

}  // namespace lumbrio::client::media
