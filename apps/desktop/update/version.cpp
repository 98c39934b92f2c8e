// The one reader of release versions.
#include "apps/desktop/update/version.h"

#include "base/text.h"

#include <array>
#include <charconv>

namespace lumbrio::update {
namespace {

std::optional<std::uint64_t> part_value(std::string_view part) {
  // Drops a single plus, which from_chars would refuse. In "++2" the second one remains and fails
  // the digit test.
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  for (const char c : part)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Digits too large for 64 bits come back as an error code here.
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  text = trim(text);
  std::array<std::uint64_t, 3> parts{};
  std::size_t count = 0;
  for (;;) {
    const std::size_t dot = text.find('.');
    // Stops a fourth part before it could be written past the array.
    if (count == parts.size()) return std::nullopt;
    // Without a further dot, substr takes the rest of the text. A trailing dot, as in "1.0.",
    // leaves an empty part, which is refused.
    auto value = part_value(text.substr(0, dot));
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // Catches too few parts: "1.0" leaves the loop with a count of 2.
  if (count != parts.size()) return std::nullopt;
  return Version{parts[0], parts[1], parts[2]};
}

}  // namespace lumbrio::update
