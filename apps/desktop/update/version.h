// Release versions as three numbers, compared major first.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumbrio::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const Version&, const Version&) = default;
};

// "1.2.3" after trimming white space; each part decimal digits that fit 64
// bits, with at most one leading "+". Anything else (two or four parts, an
// empty part, a sign "-", a suffix such as "-beta") gives nothing.
std::optional<Version> parse_version(std::string_view text);

}  // namespace lumbrio::update
