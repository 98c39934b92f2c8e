/*
 * Works from the end of the path: the last usable component is found first, then its extension
 * goes, then what is left is cut to the length limit.
 */
#include "apps/desktop/client/stickers/sticker_name.h"

#include "apps/desktop/store/sticker_library.h"
#include "base/text.h"

#include <cctype>

namespace lumbrio::client::stickers {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last component that is not empty and not ".".
std::string_view last_component(std::string_view path) {
  // The cast matters: isalpha on a negative char, such as a UTF-8 byte, is undefined.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    path.remove_prefix(2);
  // Each round drops one trailing ".": "a/./." shrinks to "a/./", then to "a/", and gives "a". For
  // "/" nothing is left, so the empty component is returned.
  while (!path.empty()) {
    while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
    std::size_t start = path.size();
    while (start > 0 && !is_separator(path[start - 1])) --start;
    const std::string_view component = path.substr(start);
    if (component != ".") return component;
    path = path.substr(0, start);
  }
  return {};
}

}  // namespace

std::string sticker_name_from_file(std::string_view file_name) {
  std::string_view stem = last_component(file_name);
  if (stem != "..") {
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
  }
  return std::string(cut_chars(stem, store::STICKER_NAME_MAX_CHARS));
}

}  // namespace lumbrio::client::stickers
