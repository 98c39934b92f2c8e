// POSIX calls for private files: the mode is set at creation, so no other
// user can open a file or folder between its creation and a later chmod.
#include "apps/desktop/store/private_files.h"

#include "apps/desktop/store/disk_full.h"
#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace lumbrio::store {
namespace fs = std::filesystem;
// Folders and files are handled through POSIX calls that report failure in errno, which is passed
// here straight after the failing call, before another can overwrite it. A full disk or an
// exhausted quota becomes the shared disk-full error, other codes the path and system text.
// Descriptors sit in a UniqueFd, so early returns still close them.
Error io_error(const fs::path& path, int err) {
  if (err == ENOSPC || err == EDQUOT) return disk_full(DISK_FULL_FILE);
  return Error(fmt::format("{}: {}", path.string(), std::generic_category().message(err)));
}

Result<void> create_private_dirs(const fs::path& dir) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Collects missing folders deepest first: for /a/b/c with only /a present, /a/b/c then /a/b,
  // created in reverse.
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent, so the walk would otherwise never end.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another process may create the folder after the check above; the
    // final test still rejects a non-folder.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return io_error(*it, errno);
  }
  if (!fs::is_directory(dir, ec)) return io_error(dir, ENOTDIR);
  return {};
}

Result<void> write_private_file(const fs::path& file, std::span<const std::uint8_t> bytes) {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return io_error(file, errno);
  // The mode given to open applies only to a new file; an existing one is narrowed here.
  if (::fchmod(fd.get(), 0600) != 0) return io_error(file, errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error(file, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // Closing can report a late write error, so its result is checked.
  if (fd.close() != 0) return io_error(file, errno);
  return {};
}

Result<SecretBytes> read_secret_file(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return io_error(file, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return io_error(file, errno);
  // One spare byte shows a file that grew meanwhile; each outgrown buffer zeroes itself.
  SecretBytes out(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t len = 0;
  for (;;) {
    // A 100-byte file gets 101 bytes, so a full buffer means growth. Doubling keeps room, since a
    // zero-length read would look like the end.
    if (len == out.size()) {
      SecretBytes bigger(out.size() * 2);
      std::memcpy(bigger.data(), out.data(), len);
      out = std::move(bigger);
    }
    const ssize_t n = ::read(fd.get(), out.data() + len, out.size() - len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error(file, errno);
    }
    if (n == 0) break;
    len += static_cast<std::size_t>(n);
  }
  out.truncate(len);
  return out;
}

}  // namespace lumbrio::store
