// The log destination, its line format and the filter in front of it.
#include "apps/desktop/main/logging.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/store/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <system_error>

namespace lumbrio::desktop {
namespace fs = std::filesystem;
namespace {

using spdlog::level::level_enum;

// "%*" is the flag that LevelField fills, and "%^" to "%$" limits the colour to it. The "Z" is
// plain text and holds only because line_formatter() asks for UTC.
constexpr const char* LINE_PATTERN = "%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %n: %v";

class LevelField final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string_view text = field(msg.level);
    dest.append(text.data(), text.data() + text.size());
  }
  // The pattern formatter copies its custom flags through this; LevelField has no state, so a new
  // one is an equal copy.
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelField>(); }

 private:
  // Each text is five characters wide, so the logger names line up. The default case makes
  // critical lines read "ERROR" as well.
  static std::string_view field(level_enum level) {
    switch (level) {
      case level_enum::trace: return "TRACE";
      case level_enum::debug: return "DEBUG";
      case level_enum::info: return " INFO";
      case level_enum::warn: return " WARN";
      default: return "ERROR";
    }
  }
};

// Lets through what the filter allows for the line's logger; a file line is
// flushed at once, so a crash loses no line and no line is cut.
class FilteringSink final : public spdlog::sinks::sink {
 public:
  FilteringSink(LogFilter filter, std::shared_ptr<spdlog::sinks::sink> inner, bool flush_each)
      : filter_(std::move(filter)), inner_(std::move(inner)), flush_each_(flush_each) {}

  void log(const spdlog::details::log_msg& msg) override {
    // The loggers themselves only drop what lies below the filter's most verbose level, so the
    // choice per logger has to fall here. With "warn,a=debug" every logger hands on debug lines,
    // and this line stops those that do not come from "a".
    if (!filter_.allows(std::string_view(msg.logger_name.data(), msg.logger_name.size()), msg.level)) return;
    // Loggers on several threads share this sink. It takes no lock of its own: filter_ does not
    // change after construction, and the inner sinks are the "_mt" kinds, which lock for
    // themselves.
    inner_->log(msg);
    if (flush_each_) inner_->flush();
  }
  void flush() override { inner_->flush(); }
  void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
    inner_->set_formatter(std::move(formatter));
  }

 private:
  LogFilter filter_;
  std::shared_ptr<spdlog::sinks::sink> inner_;
  bool flush_each_;
};

// Creates the file 0600 when missing and checks that it can be appended to.
bool open_for_appending(const fs::path& file) {
  // O_NOFOLLOW makes the open fail when the file's name is a symbolic link, and the caller then
  // falls back to standard error.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open() counts only for a file it creates, so one that already exists with
  // wider rights is narrowed here.
  const bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return ok;
}

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // The flag has to be added before the pattern is set, because setting the pattern is what
  // compiles it and looks up its custom flags.
  formatter->add_flag<LevelField>('*').set_pattern(LINE_PATTERN);
  return formatter;
}

}  // namespace

// The order matters: the folder must exist before the file in it, and the rotation comes before
// the open, so that after a rename the open creates a fresh, empty file.
std::optional<fs::path> prepare_log_file(const StartupOptions& options, const std::optional<fs::path>& app_data) {
  if (options.data_dir || !app_data) return std::nullopt;
  const fs::path folder = *app_data / std::string(APP_IDENTIFIER) / options.profile;
  if (!store::create_private_dirs(folder)) return std::nullopt;
  const fs::path file = folder / std::string(LOG_FILE);
  std::error_code ec;
  // On a first start the file is missing, which sets the error code and skips the rotation.
  const auto size = fs::file_size(file, ec);
  // A file of exactly 2,000,000 bytes stays. The rename replaces an earlier old log, so at most
  // one is kept.
  if (!ec && size > LOG_ROTATE_ABOVE_BYTES) {
    fs::rename(file, folder / std::string(OLD_LOG_FILE), ec);  // a failure appends to the old file
  }
  if (!open_for_appending(file)) return std::nullopt;
  return file;
}

bool stderr_colours(const Environment& env) {
  const auto no_color = env("NO_COLOR");
  return !no_color || no_color->empty();
}

void install_logging(const LogFilter& filter, const std::optional<fs::path>& file, bool colours) {
  std::shared_ptr<spdlog::sinks::sink> inner;
  if (file) {
    // The sink opens the file in its constructor and throws when it cannot; false means append
    // rather than truncate.
    try {
      inner = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file->string(), false);
    } catch (const spdlog::spdlog_ex&) {
      inner = nullptr;  // standard error instead
    }
  }
  if (!inner) {
    auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(colours ? spdlog::color_mode::always
                                                                             : spdlog::color_mode::never);
    inner = err;
  }
  inner->set_formatter(line_formatter());
  auto sink = std::make_shared<FilteringSink>(filter, inner, file.has_value());
  // The loggers' threshold must be as low as the filter's lowest level, or lines the filter allows
  // would be dropped before they reach the sink.
  const level_enum level = filter.most_verbose();

  auto fallback = std::make_shared<spdlog::logger>("", sink);
  fallback->set_level(level);
  spdlog::set_default_logger(fallback);
  // Loggers that already exist have their sinks replaced by the shared one. The sink list has no
  // lock, so this must run before other threads start to log.
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
    logger->sinks().assign(1, sink);
    logger->set_level(level);
  });
}

}  // namespace lumbrio::desktop
