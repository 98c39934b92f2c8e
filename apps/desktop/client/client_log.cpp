// Registers the client's logger beside the program's default sinks, so that
// the shell's sink and level setup reaches it.
#include "apps/desktop/client/client_log.h"

#include <spdlog/spdlog.h>

namespace lumbrio::client {

spdlog::logger& log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    constexpr const char* name = "kelvarossa_desktop::client";
    if (auto existing = spdlog::get(name)) return existing;
    const auto& sinks = spdlog::default_logger()->sinks();
    auto made = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    spdlog::register_logger(made);
    return made;
  }();
  return *logger;
}

}  // namespace lumbrio::client
