// Thin bodies over the update state: the check and the installation decide
// everything themselves.
#include "apps/desktop/main/bridge/update_commands.h"

#include "apps/desktop/client/calls/ring_gate.h"
#include "apps/desktop/update/installer.h"
#include "apps/desktop/update/update_check.h"

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> update_state(Call& call) {
  co_return Answer::json(update::status_json(call.update->status()));
}

boost::asio::awaitable<Answer> check_update(Call& call) {
  auto checked = co_await update::check_and_download_update(*call.update, *call.client);
  if (!checked) co_return error_of(checked);
  co_return Answer::json(update::status_json(call.update->status()));
}

boost::asio::awaitable<Answer> install_update(Call& call) {
  auto installed = co_await update::run_installer(*call.update, false);
  if (!installed) co_return error_of(installed);
  co_return Answer::null();
}

// Both an update and a ring wait for the call: the one flag each reads.
boost::asio::awaitable<Answer> set_in_call(Call& call) {
  const bool on = call.args.get<bool>(0);
  call.update->in_call = on;
  client::calls::CALL_GOING_ON = on;
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
