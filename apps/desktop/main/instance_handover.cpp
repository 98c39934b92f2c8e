// A plain Unix socket client: the running program listens with Qt's local
// server, which is a stream socket at the same path.
#include "apps/desktop/main/instance_handover.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace lumbrio::desktop {
namespace {

bool send_once(const std::filesystem::path& socket_path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = socket_path.string();
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
              ::send(fd, SHOW_REQUEST.data(), SHOW_REQUEST.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(SHOW_REQUEST.size());
  ::close(fd);
  return sent;
}

}  // namespace

bool ask_running_instance_to_show(const std::filesystem::path& socket, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!send_once(socket)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

}  // namespace lumbrio::desktop
