// The installer's start on Linux: made executable for the user alone, then
// spawned in a new session with the program's arguments, its output to
// nowhere; nothing waits for it. The child starts the descriptor the bytes
// were checked through: its own /proc link names that very file, as fexecve
// does, so a file renamed over the path in between never runs. The
// descriptor stays open in the installer, where a script's interpreter
// reads it. posix_spawn, not fork: the program has many threads.
#include "apps/desktop/update/desktop.h"

#include "apps/desktop/store/private_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace lumbrio::update {
namespace {

class SpawnLauncher final : public Launcher {
 public:
  Result<void> start(const CheckedInstaller& installer, const std::vector<std::string>& args) override {
    if (::fchmod(installer.fd, 0700) != 0) return store::io_error(installer.path, errno);
    std::vector<std::string> words{installer.path.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string self = "/proc/self/fd/" + std::to_string(installer.fd);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Onto itself: the child keeps the descriptor past its exec (its close-on-exec flag cleared).
    posix_spawn_file_actions_adddup2(&files, installer.fd, installer.fd);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, self.c_str(), &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return store::io_error(installer.path, rc);
    return {};
  }
};

}  // namespace

std::shared_ptr<Launcher> system_launcher() { return std::make_shared<SpawnLauncher>(); }

}  // namespace lumbrio::update
