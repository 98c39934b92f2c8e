// The last look at the installer before it runs: the bytes hashed are read
// from the file at the moment of the start, so a file changed since the
// download never runs.
#include "apps/desktop/update/installer.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/update/texts.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace lumbrio::update {

namespace asio = boost::asio;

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
  auto unchanged = co_await net::run_blocking(state.env().blocking, [&]() -> Result<void> {
    auto bytes = store::read_secret_file(installer);
    if (!bytes) return bytes.error();
    if (bytes->size() != status.size || client::media::sha256_hex({bytes->data(), bytes->size()}) != status.sha256)
      return fail(texts::FILE_CHANGED);
    return {};
  });
  if (!unchanged) co_return unchanged.error();
  if (auto started = state.env().launcher->start(installer, installer_args(background)); !started)
    co_return started.error();
  asio::co_spawn(state.env().runtime, exit_after_install(state.env().desktop, state.env().clock), asio::detached);
  co_return Result<void>{};
}

asio::awaitable<void> exit_after_install(std::shared_ptr<Desktop> desktop, std::shared_ptr<net::Clock> clock) {
  co_await clock->sleep(EXIT_AFTER_INSTALL);
  desktop->exit_app();
}

}  // namespace lumbrio::update
