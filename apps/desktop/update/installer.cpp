// The last look at the installer before it runs: its bytes are hashed
// through the descriptor that is then started, so a file changed since the
// download, or put in its place after the check, never runs.
#include "apps/desktop/update/installer.h"

#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/update/texts.h"
#include "base/hex.h"
#include "base/unique_fd.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace lumbrio::update {

namespace asio = boost::asio;
namespace {

// The installer opened, read to its end and found to be the signed size and
// SHA-256; a longer file is given up on at the first byte past the size.
Result<UniqueFd> open_checked(const std::filesystem::path& path, std::uint64_t size, std::string_view sha256) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return store::io_error(path, errno);
  crypto_hash_sha256_state hash;
  crypto_hash_sha256_init(&hash);
  std::array<std::uint8_t, 65536> chunk{};
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return store::io_error(path, errno);
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > size) return fail(texts::FILE_CHANGED);
    crypto_hash_sha256_update(&hash, chunk.data(), static_cast<unsigned long long>(n));
  }
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&hash, digest.data());
  if (total != size || to_hex(digest) != sha256) return fail(texts::FILE_CHANGED);
  return fd;
}

}  // namespace

std::vector<std::string> installer_args(bool background) {
  std::vector<std::string> args{"/S", "/R", "/UPDATE"};
  if (background) {
    args.emplace_back("/ARGS");
    args.emplace_back("--arka-plan");
  }
  return args;
}

asio::awaitable<Result<void>> run_installer(UpdateState& state, bool background) {
  const UpdateStatus status = state.status();
  if (!status.installer || status.phase != phase::READY) co_return fail(texts::NOTHING_TO_INSTALL);
  const std::filesystem::path installer = *status.installer;
  auto checked = co_await net::run_blocking(state.env().blocking,
                                            [&] { return open_checked(installer, status.size, status.sha256); });
  if (!checked) co_return checked.error();
  const CheckedInstaller opened{checked->get(), installer};
  if (auto started = state.env().launcher->start(opened, installer_args(background)); !started)
    co_return started.error();
  asio::co_spawn(state.env().runtime, exit_after_install(state.env().desktop, state.env().clock), asio::detached);
  co_return Result<void>{};
}

asio::awaitable<void> exit_after_install(std::shared_ptr<Desktop> desktop, std::shared_ptr<net::Clock> clock) {
  co_await clock->sleep(EXIT_AFTER_INSTALL);
  desktop->exit_app();
}

}  // namespace lumbrio::update
