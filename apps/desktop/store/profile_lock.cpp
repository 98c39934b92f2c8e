// The locks this process holds, by the lock file's identity; one flock per
// file, since a second descriptor of our own would wait for the first.
#include "apps/desktop/store/profile_lock.h"

#include "apps/desktop/store/private_files.h"
#include "base/file_lock.h"
#include "base/unique_fd.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace lumbrio::store {

class ProfileLock {
 public:
  explicit ProfileLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

namespace {

using FileId = std::pair<dev_t, ino_t>;

struct Held {
  std::mutex mutex;
  std::map<FileId, std::weak_ptr<const ProfileLock>> locks;
};

Held& held() {
  static Held h;
  return h;
}

std::optional<FileId> file_id(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

}  // namespace

Result<std::shared_ptr<const ProfileLock>> lock_profile(const std::filesystem::path& folder,
                                                        std::chrono::milliseconds wait) {
  const auto file = folder / PROFILE_LOCK_FILE;
  auto& h = held();
  // Held while waiting: a second open of our own waits for the first one's
  // lock instead of contending with it.
  std::lock_guard guard(h.mutex);
  std::erase_if(h.locks, [](const auto& entry) { return entry.second.expired(); });
  if (const auto id = file_id(file)) {
    const auto found = h.locks.find(*id);
    // Its last holder may have let go since the pruning.
    if (found != h.locks.end()) {
      if (auto live = found->second.lock()) return live;
    }
  }
  auto fd = lock_file(file, wait);
  if (!fd) {
    if (errno == EWOULDBLOCK) return fail("profil başka bir çalışan Lumbrio'da açık");
    return io_error(file, errno);
  }
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return io_error(file, errno);
  auto lock = std::make_shared<const ProfileLock>(std::move(*fd));
  h.locks[FileId{st.st_dev, st.st_ino}] = lock;
  return lock;
}

}  // namespace lumbrio::store
