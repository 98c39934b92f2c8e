// The installer's start on Linux: made executable for the user alone, then
// spawned in a new session with the program's arguments, its output to
// nowhere; nothing waits for it.
#include "apps/desktop/update/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace lumbrio::update {
namespace {

Error system_error(const std::filesystem::path& program, int err) {
  return Error(fmt::format("{}: {}", program.string(), std::generic_category().message(err)));
}

class SpawnLauncher final : public Launcher {
 public:
  Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
    if (::chmod(program.c_str(), 0700) != 0) return system_error(program, errno);
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return system_error(program, rc);
    return {};
  }
};

}  // namespace

std::shared_ptr<Launcher> system_launcher() { return std::make_shared<SpawnLauncher>(); }

}  // namespace lumbrio::update
