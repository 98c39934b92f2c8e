// What a preview takes from a page: its meta tags as (key, content) pairs
// and the first title element's text, read by libxml2's HTML parser in SAX
// mode (no tree is built). Values come decoded by the parser, but for
// numeric references it cannot take, which stay as written; keys and
// contents are otherwise as written.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbrio::client::plans {

// The scan stops as soon as it holds more pairs than this.
inline constexpr std::size_t META_PAIRS_MAX = 200;

using MetaList = std::vector<std::pair<std::string, std::string>>;

struct PageScan {
  // Key: the first "name" or "property" attribute; content: the first
  // "content"; a tag without both adds nothing. In document order.
  MetaList metas;
  std::optional<std::string> title;  // as written between the tags
};

PageScan scan_html(std::string_view html);

// The first pair whose key equals a key of `keys` (tried in order, ASCII
// case ignored), its content with white space collapsed, even when empty.
std::optional<std::string> find_meta_value(const MetaList& metas, std::initializer_list<std::string_view> keys);

}  // namespace lumbrio::client::plans
