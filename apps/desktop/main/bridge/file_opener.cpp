#include "apps/desktop/main/bridge/file_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace lumbrio::bridge {

FileOpener desktop_file_opener() {
  return [](const std::filesystem::path& file) -> Result<void> {
    std::string tool = "xdg-open";
    std::string target = file.string();
    char* argv[] = {tool.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (const int err = ::posix_spawnp(&pid, tool.c_str(), nullptr, nullptr, argv, environ); err != 0)
      return Error(std::generic_category().message(err));
    // The tool hands the file on and ends; only its exit is left to collect.
    std::thread([pid] {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }).detach();
    return {};
  };
}

}  // namespace lumbrio::bridge
