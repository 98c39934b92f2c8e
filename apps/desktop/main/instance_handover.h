// The second start's side of the hand-over: it asks the running program,
// through the local socket in the private runtime folder, to show its window.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace lumbrio::desktop {

inline constexpr std::string_view SHOW_REQUEST = "show\n";

// Retries while the running program is not listening yet, for at most `wait`.
bool ask_running_instance_to_show(const std::filesystem::path& socket, std::chrono::milliseconds wait);

}  // namespace lumbrio::desktop
