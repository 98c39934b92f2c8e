// The instance lock is exclusive and passes on when released; the restart
// marker leaves the environment.
#include "apps/desktop/main/instance_handover.h"
#include "apps/desktop/main/instance_lock.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lumbrio::desktop {
namespace {

TEST(InstanceLock, IsHeldByOneAtATime) {
  store::testing::TempDir dir;
  const auto file = dir.path() / "lumbrio.lock";
  auto first = InstanceLock::acquire(file);
  ASSERT_TRUE(first);
  // The second attempt comes from the same process, so the lock has to exclude two holders within
  // one process too, which a per-process record lock would not do.
  EXPECT_FALSE(InstanceLock::acquire(file)) << "a second start sees the running one";
  first.reset();
  // The lock taken here lives only in a temporary and is released at the end of the statement.
  EXPECT_TRUE(InstanceLock::acquire(file)) << "released with its holder";
}

TEST(InstanceLock, TheRestartMarkerIsTakenOnce) {
  ::setenv(RESTART_MARKER, "1", 1);
  // Taking the marker both reports and removes it, so the variable is gone for this process and
  // for programs it starts afterwards.
  EXPECT_TRUE(take_restart_marker());
  EXPECT_EQ(std::getenv(RESTART_MARKER), nullptr);
  EXPECT_FALSE(take_restart_marker());
}

TEST(InstanceHandover, ReachesAListeningProgramAndGivesUpWithoutOne) {
  store::testing::TempDir dir;
  const auto path = dir.path() / "lumbrio.sock";
  EXPECT_FALSE(ask_running_instance_to_show(path, std::chrono::milliseconds(0))) << "nobody listens";

  const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  // The backlog holds the connection until accept() is called, so one thread can first ask and
  // then take the request.
  ASSERT_EQ(::listen(server, 1), 0);
  ASSERT_TRUE(ask_running_instance_to_show(path, std::chrono::milliseconds(0)));
  const int conn = ::accept(server, nullptr, nullptr);
  // The zero fill ends the received bytes with a null, which the conversion to std::string below
  // needs.
  char buf[16] = {};
  EXPECT_EQ(::recv(conn, buf, sizeof(buf), 0), static_cast<ssize_t>(SHOW_REQUEST.size()));
  EXPECT_EQ(std::string(buf), SHOW_REQUEST);
  ::close(conn);
  ::close(server);
}

}  // namespace
}  // namespace lumbrio::desktop
