// Where log lines go and how they look: the start-up profile's `lumbrio.log`
// (0600, rotated once per start) or standard error; UTC RFC 3339 times with
// microseconds, a five-character level, the logger's name.
#pragma once

#include "apps/desktop/main/log_filter.h"
#include "apps/desktop/main/startup_options.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lumbrio::desktop {

inline constexpr std::string_view LOG_FILE = "lumbrio.log";
inline constexpr std::string_view OLD_LOG_FILE = "lumbrio.old.log";
inline constexpr std::uintmax_t LOG_ROTATE_ABOVE_BYTES = 2'000'000;

// The log file of this start, ready for appending; none for standard error
// (a root-folder override, no roaming folder, or any failure on the way).
std::optional<std::filesystem::path> prepare_log_file(const StartupOptions& options,
                                                      const std::optional<std::filesystem::path>& app_data);

// Colours on standard error unless NO_COLOR is non-empty.
bool stderr_colours(const Environment& env);

// Makes every logger, made before or after, write through the filter to
// the file or to standard error.
void install_logging(const LogFilter& filter, const std::optional<std::filesystem::path>& file, bool colours);

}  // namespace lumbrio::desktop
