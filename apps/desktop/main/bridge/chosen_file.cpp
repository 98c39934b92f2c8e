// Opened without blocking, so a named pipe answers at once instead of
// holding the thread until a writer comes.
#include "apps/desktop/main/bridge/chosen_file.h"

#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace lumbrio::bridge {
namespace {

// Callers pass errno as an argument, so it is read before their UniqueFd closes on the way out,
// which could overwrite it.
Error system_error(int err) { return Error(std::generic_category().message(err)); }

}  // namespace

Result<SecretBytes> read_chosen_file(const HandedPaths& handed, const std::string& path, const FileLimits& limits) {
  if (auto allowed = handed.check(path, PathUse::read); !allowed) return allowed.error();
  // O_CLOEXEC keeps the descriptor from passing to a program this process starts.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return system_error(errno);
  // Asks the descriptor, not the path, so the answer is about the very file that is read below,
  // even if the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return system_error(errno);
  // Opening a folder read-only succeeds, so it has to be caught here; otherwise the first read
  // would fail with the system's text and `limits.folder` would go unused.
  if (S_ISDIR(st.st_mode)) return limits.folder.empty() ? system_error(EISDIR) : fail(limits.folder);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limits.max_bytes) return fail(limits.too_big);
  // One spare byte shows a file that outgrew its metadata.
  SecretBytes out(static_cast<std::size_t>(size) + 1);
  // `len` counts the bytes read so far. For a file of 10 bytes the buffer holds 11: one read
  // brings 10, the next asks for the spare byte, gets 0 and ends the loop without growing.
  std::size_t len = 0;
  for (;;) {
    // A full buffer must grow or be refused before the next read, because a read of zero bytes
    // returns 0 and would look like the end of the file. Growth doubles but stops at one byte past
    // the limit: with a limit of 4 and a reported size of 0, as pipes give, the sizes run 1, 2, 4,
    // 5, and a fifth byte is refused.
    if (len == out.size()) {
      if (len > limits.max_bytes) return fail(limits.too_big);
      SecretBytes bigger(std::min<std::size_t>(out.size() * 2, static_cast<std::size_t>(limits.max_bytes) + 1));
      std::memcpy(bigger.data(), out.data(), len);
      out = std::move(bigger);
    }
    // As the file is opened without blocking, a pipe that has a writer but no data yet fails here
    // with EAGAIN, which goes back as an error and is not waited out.
    const ssize_t n = ::read(fd.get(), out.data() + len, out.size() - len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (n == 0) break;
    len += static_cast<std::size_t>(n);
  }
  if (len > limits.max_bytes) return fail(limits.too_big);
  // Cuts off the unused tail, so the caller sees just the bytes that were read.
  out.truncate(len);
  return out;
}

Result<void> write_chosen_file(const HandedPaths& handed, const std::string& path, std::span<const std::uint8_t> bytes) {
  // Has to come before the open, since O_TRUNC empties an existing file as soon as it is opened.
  if (auto allowed = handed.check(path, PathUse::write); !allowed) return allowed.error();
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return system_error(errno);
  // A write may take fewer bytes than offered, so `done` moves on by what was taken: of 100 bytes,
  // a write that takes 60 leaves 40 for the next round. An empty span skips the loop and leaves an
  // empty file.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // An interrupted call wrote nothing, so the same range is offered again.
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // Closed by hand because some file systems report a failed write only at close; the destructor
  // would have no way to return that error.
  if (fd.close() != 0) return system_error(errno);
  return {};
}

}  // namespace lumbrio::bridge
