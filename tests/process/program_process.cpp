// Child processes of a test: their environment, output file and exit.
#include "tests/process/program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// Declared outside the namespace, or it would name another variable than the C library's.
extern char** environ;

namespace lumbrio::desktop::testing {

ProgramProcess::ProgramProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::optional<std::string>>& env, const std::filesystem::path& output) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    // Split at the first "=", so "A=b=c" gives A the value "b=c".
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v) {
      merged[k] = *v;
    } else {
      merged.erase(k);
    }
  }
  std::vector<std::string> env_texts;
  for (const auto& [k, v] : merged) env_texts.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once env_texts is complete: growing the vector moves the strings, and
  // a short one may keep its characters inside itself. argv below follows the same order.
  for (auto& t : env_texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_texts) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // The order matters: stderr copies the stdout just opened, so both append to the one file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // posix_spawn returns the error and promises nothing about pid_ then, so -1 is set for started()
  // to see. program is taken as a path, with no search in PATH.
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
  // The pid of a reaped child may already belong to another process, so no signal goes out once
  // code_ is set.
  if (pid_ > 0 && !code_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ProgramProcess::signal(int sig) const {
  if (pid_ > 0 && !code_) ::kill(pid_, sig);
}

// Reaps the child by polling and keeps the result in code_, so a later call returns it at once; a
// child that never started gives none. Exit 3 gives 3, death by SIGKILL gives -9.
std::optional<int> ProgramProcess::wait_exit(std::chrono::milliseconds wait) {
  if (code_ || pid_ <= 0) return code_;
  wait_for(
      [&] {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return true;
      },
      wait);
  return code_;
}

namespace {

// The parent of each process, by pid.
std::map<pid_t, pid_t> parent_pids() {
  std::map<pid_t, pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // stat: "pid (comm) state ppid ..."; comm may hold spaces, so read from its last ")".
    const std::string stat = read_text(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // From "12 (my prog) S 7 ..." this reads state "S" and ppid 7.
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    if (rest >> state >> ppid) found[std::stoi(pid)] = ppid;
  }
  return found;
}

// Listening sockets of one /proc/net table: socket inode to local port.
void listening_sockets_in(const std::filesystem::path& table, std::map<std::string, unsigned short>& out) {
  std::istringstream in(read_text(table));
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) continue;
    constexpr const char* LISTEN = "0A";
    const auto colon = local.rfind(':');
    if (state != LISTEN || colon == std::string::npos) continue;
    // The local address "0100007F:1F90" gives hex 1F90, port 8080.
    out[inode] = static_cast<unsigned short>(std::stoul(local.substr(colon + 1), nullptr, 16));
  }
}

}  // namespace

std::vector<std::vector<std::string>> child_environments(pid_t parent, const std::string& name) {
  std::vector<std::vector<std::string>> found;
  for (const auto& [pid, ppid] : parent_pids()) {
    if (ppid != parent) continue;
    const auto proc = std::filesystem::path("/proc") / std::to_string(pid);
    std::error_code link;
    if (std::filesystem::read_symlink(proc / "exe", link).filename() != name) continue;
    const std::string environ_text = read_text(proc / "environ");
    if (environ_text.empty()) continue;
    std::vector<std::string> variables;
    std::istringstream in(environ_text);
    // Entries end in a zero byte, so the last one leaves no empty entry behind.
    for (std::string variable; std::getline(in, variable, '\0');) variables.push_back(variable);
    found.push_back(std::move(variables));
  }
  return found;
}

std::set<unsigned short> listening_ports(pid_t root) {
  const auto parent_of = parent_pids();
  std::set<pid_t> tree{root};
  // Repeats until a pass adds nothing, because a child can have a lower pid than its parent. With
  // root 10, its child 30 and that one's child 20, the first pass adds 30, the second 20, and the
  // third ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, ppid] : parent_of) {
      if (tree.contains(ppid) && tree.insert(pid).second) grew = true;
    }
  }
  std::set<unsigned short> ports;
  for (const pid_t pid : tree) {
    const auto proc = std::filesystem::path("/proc") / std::to_string(pid);
    // Each process may sit in its own network namespace; read the table it sees.
    std::map<std::string, unsigned short> sockets;
    listening_sockets_in(proc / "net" / "tcp", sockets);
    listening_sockets_in(proc / "net" / "tcp6", sockets);
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(proc / "fd", ec)) {
      std::error_code link;
      const std::string target = std::filesystem::read_symlink(fd.path(), link).string();
      // "socket:[" is 8 characters and "]" one more, so 10 is the shortest with an inode. From
      // "socket:[12345]", 14 long, substr(8, 5) takes "12345".
      if (!target.starts_with("socket:[") || target.size() < 10) continue;
      const auto found = sockets.find(target.substr(8, target.size() - 9));
      if (found != sockets.end()) ports.insert(found->second);
    }
  }
  return ports;
}

// A missing or unreadable file gives an empty text, not an error; the callers here take that as a
// process already gone or output not yet written.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// done is tried before the clock is read, so at least once even with a wait of 0, and again after
// the last sleep. The call can overrun wait by about 100 ms plus the time done takes.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

}  // namespace lumbrio::desktop::testing
