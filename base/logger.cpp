// Per-target loggers sharing the default logger's sinks.
#include "base/logger.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <string>

namespace lumbrio {

spdlog::logger& target_logger(std::string_view target) {
  static std::mutex made;
  const std::string name = "kelvarossa_desktop::" + std::string(target);
  std::lock_guard lock(made);
  if (auto existing = spdlog::get(name)) return *existing;
  const auto& sinks = spdlog::default_logger()->sinks();
  auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  // The shell's filter decides per line; the level only keeps what it wants.
  logger->set_level(spdlog::default_logger()->level());
  spdlog::register_logger(logger);
  return *logger;
}

}  // namespace lumbrio
