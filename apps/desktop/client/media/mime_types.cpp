// Lookup in the sorted table of mime_table.inc.
#include "apps/desktop/client/media/mime_types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace lumbrio::client::media {
namespace {

struct Row {
  std::string_view ext;
  std::string_view mime;
};

constexpr Row TABLE[] = {
#include "apps/desktop/client/media/mime_table.inc"
};

// The strict comparison refuses repeats as well as disorder, at compile time; the binary search in
// mime_for_name() relies on that order.
constexpr bool sorted_table() {
  for (std::size_t i = 1; i < std::size(TABLE); ++i)
    if (!(TABLE[i - 1].ext < TABLE[i].ext)) return false;
  return true;
}
static_assert(sorted_table(), "mime_table.inc must be sorted by extension, without repeats");

}  // namespace

std::string_view file_extension(std::string_view name) noexcept {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  // "a.tar.gz" gives "gz"; a name ending in "." gives an empty text, which mime_for_name() treats
  // as no extension.
  return name.substr(dot + 1);
}

std::string_view mime_for_name(std::string_view name) noexcept {
  const std::string_view ext = file_extension(name);
  if (ext.empty()) return OCTET_STREAM;
  std::string lower(ext);
  // Only the name is lowered, so a table row with a capital letter would never match.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const auto it = std::lower_bound(std::begin(TABLE), std::end(TABLE), lower,
                                   [](const Row& row, const std::string& key) { return row.ext < key; });
  // lower_bound stops at the first row not below the key, which may be another extension, hence
  // the equality test.
  if (it == std::end(TABLE) || it->ext != lower) return OCTET_STREAM;
  return it->mime;
}

}  // namespace lumbrio::client::media
