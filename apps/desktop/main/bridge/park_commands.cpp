// The restart waits for the answer, so the page hears that the step is done
// before the program goes.
#include "apps/desktop/main/bridge/park_commands.h"

#include "apps/desktop/main/main_log.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/park/login.h"
#include "apps/desktop/park/logout.h"

#include <string>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;

void restart_after_answer(Call& call) {
  call.after_answer = [restart = call.services.restart] {
    if (auto restarted = restart(); !restarted) desktop::log().error("{}", restarted.error().for_log());
  };
}

// The password's only copies are the decoded argument and the one handed on,
// both zeroed when they go.
SecretBytes password_of(const Call& call, std::size_t at) {
  return SecretBytes::copy_of(call.args.get<SecretBytes>(at).view());
}

}  // namespace

asio::awaitable<Answer> logout(Call& call) {
  auto done = co_await park::logout_with_box(*call.account, password_of(call, 0), call.services.park);
  if (!done) co_return error_of(done);
  if (call.accounts) {
    const std::string profile = call.client->profile;
    co_await net::run_blocking(call.accounts->blocking,
                               [&] { park::leave_account_list(*call.accounts->accounts, profile); });
  }
  restart_after_answer(call);
  co_return Answer::null();
}

asio::awaitable<Answer> login_account(Call& call) {
  std::string query = call.args.get<std::string>(0);
  std::string server_url = call.args.get<std::string>(2);
  auto done = co_await park::login_with_box(*call.client, std::move(query), password_of(call, 1),
                                            std::move(server_url), call.services.park);
  if (!done) co_return error_of(done);
  restart_after_answer(call);
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
