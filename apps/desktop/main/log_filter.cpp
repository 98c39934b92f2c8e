// Parsing and applying log directives.
#include "apps/desktop/main/log_filter.h"

#include "apps/desktop/main/utf8.h"
#include "base/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lumbrio::desktop {
namespace {

using spdlog::level::level_enum;

// Case is ignored, so "WARN" works, but only these six names count: "warning" or "critical" gives
// none, and parse() then refuses the whole text.
std::optional<level_enum> parse_level(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, level_enum>, 6> names = {{
      {"trace", level_enum::trace},
      {"debug", level_enum::debug},
      {"info", level_enum::info},
      {"warn", level_enum::warn},
      {"error", level_enum::err},
      {"off", level_enum::off},
  }};
  const std::string name = ascii_lower(text);
  for (const auto& [n, level] : names) {
    if (n == name) return level;
  }
  return std::nullopt;
}

// Refuses the empty target of "=info" and also any space, so "a = info" fails: parse() trims
// around a directive, not around its "=".
bool is_target(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '_' || c == ':' || c == '-';
         });
}

// "a::b" covers "a::b" and "a::b::c", not "a::bc".
bool covers(std::string_view target, std::string_view logger) {
  if (!logger.starts_with(target)) return false;
  return logger.size() == target.size() || logger.substr(target.size()).starts_with("::");
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<LogFilter> LogFilter::parse(std::string_view directives) {
  LogFilter filter;
  // Each round cuts one directive off the front. "warn, a::b=debug" first sets every_target_ to
  // warn, then adds the pair a::b and debug to targets_.
  while (!directives.empty()) {
    const auto comma = directives.find(',');
    const std::string_view directive = trimmed(directives.substr(0, comma));
    // Without a further comma the rest becomes empty, which ends the loop after this directive.
    directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
    // Doubled or trailing commas are skipped, so "warn,,a=info," parses like "warn,a=info".
    if (directive.empty()) continue;
    const auto eq = directive.find('=');
    if (eq == std::string_view::npos) {
      auto level = parse_level(directive);
      if (!level) return std::nullopt;
      // A later bare level replaces an earlier one: "warn,debug" leaves debug.
      filter.every_target_ = *level;
      continue;
    }
    const std::string_view target = directive.substr(0, eq);
    // Only the first "=" splits, so "a=b=info" looks up the level "b=info" and fails.
    auto level = parse_level(directive.substr(eq + 1));
    if (!is_target(target) || !level) return std::nullopt;
    filter.targets_.emplace_back(std::string(target), *level);
  }
  return filter;
}

LogFilter LogFilter::from_variable(const std::optional<std::string>& value) {
  if (value && is_valid_utf8(*value)) {
    if (auto parsed = parse(*value)) return std::move(*parsed);
  }
  // The result is dereferenced unchecked, so DEFAULT_LOG_FILTER must always parse; keep that in
  // mind when editing it.
  return *parse(DEFAULT_LOG_FILTER);
}

// With "warn,a=info,a::b=debug" the logger "a::b::c" gets debug, "a::x" gets info and "z" falls
// back to warn. The order of the directives matters only between equal targets.
level_enum LogFilter::level_for(std::string_view logger) const {
  std::size_t best = 0;
  std::optional<level_enum> found;
  for (const auto& [target, level] : targets_) {
    // The most specific target decides; among equals the later directive.
    if (covers(target, logger) && target.size() >= best) {
      best = target.size();
      found = level;
    }
  }
  if (found) return *found;
  return every_target_.value_or(level_enum::off);
}

level_enum LogFilter::most_verbose() const {
  level_enum lowest = every_target_.value_or(level_enum::off);
  // off is the highest value of the enum, so any directive with a real level lowers the result:
  // "warn,a=debug" gives debug.
  for (const auto& [target, level] : targets_) lowest = std::min(lowest, level);
  return lowest;
}

}  // namespace lumbrio::desktop
