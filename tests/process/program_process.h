// The program as a child process with its own environment and its output in
// a file; every wait has a bound, and a child still running when its
// handle goes is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumbrio::desktop::testing {

class ProgramProcess {
 public:
  // The current environment with `env` laid over it (none unsets).
  ProgramProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::optional<std::string>>& env, const std::filesystem::path& output);
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  ~ProgramProcess();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int sig) const;
  // The exit code, or none when it did not end within `wait` (or died by a signal: -signal).
  std::optional<int> wait_exit(std::chrono::milliseconds wait);

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

// The environments of the process's direct children whose program is named
// `name` and whose environment can be read, one "KEY=value" list each.
std::vector<std::vector<std::string>> child_environments(pid_t parent, const std::string& name);

// The TCP ports that `root` or any process below it listens on. Asking the
// process tree, not the port, keeps another test's server that happens to
// take the same port from looking like ours.
std::set<unsigned short> listening_ports(pid_t root);

// Whatever the file holds now.
std::string read_text(const std::filesystem::path& file);

// Polls `done` until it holds, for at most `wait`.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds wait);

}  // namespace lumbrio::desktop::testing
