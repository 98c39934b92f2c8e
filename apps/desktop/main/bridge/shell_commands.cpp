// Bodies of the shell commands. They run on the lane and only call shell
// services that answer at once.
#include "apps/desktop/main/bridge/shell_commands.h"

#include "apps/desktop/main/autostart.h"
#include "apps/desktop/main/shell.h"
#include "apps/desktop/main/texts.h"
#include "apps/desktop/main/web_link.h"
#include "base/ui_text.h"

#include <fmt/format.h>

namespace lumbrio::bridge {

namespace asio = boost::asio;

asio::awaitable<Answer> set_locked(Call& call) {
  APP_LOCKED = call.args.get<bool>(0);
  co_return Answer::null();
}

// The link is checked before the opener sees it, and given to it as one
// address, never as a command line; the opener's refusal is answered as it is.
asio::awaitable<Answer> open_link(Call& call) {
  auto link = desktop::checked_web_link(call.args.get<std::string>(0));
  if (!link) co_return error_of(link);
  if (auto opened = call.services.shell->open_link(*link); !opened) co_return error_of(opened);
  co_return Answer::null();
}

asio::awaitable<Answer> get_autostart(Call& call) {
  const auto& autostart = call.services.autostart;
  const auto enabled = autostart ? autostart->enabled() : Result<bool>(false);
  co_return Answer::json(enabled && *enabled ? "true" : "false");
}

asio::awaitable<Answer> set_autostart(Call& call) {
  const auto& autostart = call.services.autostart;
  if (!autostart) co_return Answer::error(fmt::format(fmt::runtime(desktop::texts::AUTOSTART_FAILED), desktop::texts::NO_CONFIG_DIR));
  if (auto done = autostart->set(call.args.get<bool>(0)); !done) co_return error_of(done);
  co_return Answer::null();
}

asio::awaitable<Answer> set_capture_protection(Call& call) {
  if (auto done = call.client->capture_protection->set(call.args.get<bool>(0)); !done) co_return error_of(done);
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
