// Which log lines are written: directives "level" (every target) or
// "target=level", a target covering the loggers below it at "::" boundaries.
#pragma once

#include <spdlog/common.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbrio::desktop {

inline constexpr const char* LOG_FILTER_VARIABLE = "SPDLOG_LEVEL";
inline constexpr std::string_view DEFAULT_LOG_FILTER = "warn,kelvarossa_desktop=info";

class LogFilter {
 public:
  // None when a directive does not parse. "" gives a filter that lets nothing through.
  static std::optional<LogFilter> parse(std::string_view directives);
  // The variable's value, or the default when it is unset, not UTF-8 or bad.
  static LogFilter from_variable(const std::optional<std::string>& value);

  // The lowest level this logger writes; off when no directive covers it.
  spdlog::level::level_enum level_for(std::string_view logger) const;
  bool allows(std::string_view logger, spdlog::level::level_enum level) const {
    return level != spdlog::level::off && level >= level_for(logger);
  }
  // The lowest level any logger writes.
  spdlog::level::level_enum most_verbose() const;

 private:
  std::optional<spdlog::level::level_enum> every_target_;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> targets_;
};

}  // namespace lumbrio::desktop
