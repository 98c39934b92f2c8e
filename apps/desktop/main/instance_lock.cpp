// The instance lock, and restarting the program.
#include "apps/desktop/main/instance_lock.h"

#include "apps/desktop/store/app_dirs.h"
#include "base/file_lock.h"

#include <spawn.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

// Takes the instance lock and restarts the program by spawning its own executable.
// restart_this_program rebuilds the argument list and passes it to restart_program, which sets the
// marker that take_restart_marker reads and removes in the new process.
extern char** environ;

namespace lumbrio::desktop {
namespace fs = std::filesystem;

std::optional<InstanceLock> InstanceLock::acquire(const fs::path& file, std::chrono::milliseconds wait) {
  auto fd = lock_file(file, wait);
  if (!fd) return std::nullopt;
  return InstanceLock(std::move(*fd));
}

Result<fs::path> instance_dir() { return store::private_runtime_dir(); }

bool take_restart_marker() {
  // Presence alone counts, whatever the value; it must be read before the unset.
  const bool marked = std::getenv(RESTART_MARKER) != nullptr;
  ::unsetenv(RESTART_MARKER);
  return marked;
}

Result<void> restart_program(const std::vector<std::string>& arguments) {
  std::vector<std::string> env_texts;
  for (char** e = environ; *e; ++e) {
    // An inherited marker is left out, so the child gets exactly one.
    if (!std::string_view(*e).starts_with(std::string(RESTART_MARKER) + "=")) env_texts.emplace_back(*e);
  }
  env_texts.push_back(std::string(RESTART_MARKER) + "=1");
  std::vector<char*> env;
  // Pointers are taken only once env_texts is complete, since growing the vector could move the
  // strings.
  for (auto& t : env_texts) env.push_back(t.data());
  env.push_back(nullptr);
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int err = ::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), env.data());
  // posix_spawn returns the error number itself instead of setting errno.
  if (err != 0) return fail(fmt::format("program yeniden başlatılamadı: {}", std::strerror(err)));
  return {};
}

Result<void> restart_this_program() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < line.size();) {
    // Arguments are separated by NUL bytes: "app\0--x\0" gives "app" and "--x". The min covers a
    // last argument without its terminator, where find returns npos.
    const std::size_t end = std::min(line.find('\0', start), line.size());
    arguments.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  if (arguments.empty()) return fail("program yeniden başlatılamadı: komut satırı okunamadı");
  // The signal follows only a successful spawn, so a failed restart leaves this program running.
  if (auto started = restart_program(arguments); !started) return started;
  std::raise(SIGTERM);
  return {};
}

}  // namespace lumbrio::desktop
