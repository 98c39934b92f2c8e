// Extensions become the dialog's patterns, so nothing but letters and digits
// passes.
#include "apps/desktop/main/bridge/file_filters.h"

#include "apps/desktop/main/bridge/texts.h"
#include "proto/json_codec.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace lumbrio::proto::json {
template <>
struct Record<desktop::FileFilter> {
  // The quoted names in `fields` are the JSON keys the pages send; changing one changes what is
  // accepted, whatever the member is called.
  static constexpr std::string_view name = "FileFilter";
  static constexpr auto fields = std::tuple{field("name", &desktop::FileFilter::name),
                                            field("extensions", &desktop::FileFilter::extensions)};
};
}  // namespace lumbrio::proto::json

namespace lumbrio::bridge {
namespace {

// "png" passes; ".png", "*" and "tar.gz" don't, nor does a text of 17 characters. The ranges are
// spelled out so that no locale can widen them.
bool plain_extension(const std::string& e) {
  return !e.empty() && e.size() <= FILTER_EXTENSION_MAX_CHARS &&
         std::all_of(e.begin(), e.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

Result<FileFilters> read_file_filters(std::string_view json) {
  auto filters = proto::json::from_json<FileFilters>(json);
  if (!filters) return filters.error();
  // all_of is true for an empty list, hence the separate test. A list without filters has nothing
  // to refuse and passes.
  for (const auto& f : *filters)
    if (f.extensions.empty() || !std::all_of(f.extensions.begin(), f.extensions.end(), plain_extension))
      return fail(FILTERS_INVALID_TEXT);
  return filters;
}

}  // namespace lumbrio::bridge
