// One running program per user in the default mode: an exclusive lock on a
// file in the user's private runtime folder, held for the life of the
// process. A restarted program waits for its exiting parent to let go.
#pragma once

#include "base/result.h"
#include "base/unique_fd.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbrio::desktop {

inline constexpr std::string_view INSTANCE_LOCK_FILE = "lumbrio.lock";
inline constexpr std::string_view INSTANCE_SOCKET = "lumbrio.sock";
// Set in the environment of a restarted program, and removed by it at once.
inline constexpr const char* RESTART_MARKER = "LUMBRIO_RESTARTED";
inline constexpr std::chrono::seconds RESTART_LOCK_WAIT{10};

class InstanceLock {
 public:
  // None when another process holds the lock through all of `wait`.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& file,
                                             std::chrono::milliseconds wait = std::chrono::milliseconds(0));

 private:
  explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// The checked private folder for the lock and the hand-over socket.
Result<std::filesystem::path> instance_dir();

// True when this process was started by restart_program; the marker leaves
// the environment, so the program's own children never see it.
bool take_restart_marker();

// Starts the same program with the same arguments and the marker; the caller
// then ends its event loop.
Result<void> restart_program(const std::vector<std::string>& arguments);

// Starts this program anew with its own command line, then ends this one by
// its SIGTERM handling, which shuts it down as a normal exit does.
Result<void> restart_this_program();

}  // namespace lumbrio::desktop
