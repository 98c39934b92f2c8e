// Thin: the bodies themselves belong to the accounts state.
#include "apps/desktop/main/bridge/account_commands.h"

#include "apps/desktop/accounts/account_commands.h"
#include "apps/desktop/net/blocking.h"
#include "proto/json_writer.h"

#include <string>
#include <utility>

namespace lumbrio::bridge {
namespace {

// Runs the account commands' work on the blocking pool and turns each result into an answer. The
// helper takes the accounts and their pool from the call, so `call.accounts` must be set, and it
// holds a shared pointer to the state until the work is done. Switching and discarding answer null
// or an error text, while listing and adding answer JSON.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&, accounts::Accounts&>> on_pool(Call& call, F work) {
  const AccountList& list = *call.accounts;
  // Held by the frame (a closure that owns it inside the co_await would be
  // destroyed twice by g++ 12).
  const std::shared_ptr<accounts::Accounts> state = list.accounts;
  // Capturing by reference is sound because `work` and `state` live in this frame, which stays
  // suspended until the pool has finished.
  co_return co_await net::run_blocking(list.blocking, [&work, &state] { return work(*state); });
}

}  // namespace

boost::asio::awaitable<Answer> accounts_list(Call& call) {
  std::string json = co_await on_pool(call, [](accounts::Accounts& a) { return accounts::accounts_list(a); });
  co_return Answer::json(std::move(json));
}

boost::asio::awaitable<Answer> account_switch(Call& call) {
  const std::string& profile = call.args.get<std::string>(0);
  co_return null_or_error(
      co_await on_pool(call, [&](accounts::Accounts& a) { return accounts::account_switch(a, profile); }));
}

boost::asio::awaitable<Answer> account_add(Call& call) {
  auto added = co_await on_pool(call, [](accounts::Accounts& a) { return accounts::account_add(a); });
  if (!added) co_return Answer::error(added.error().text());
  // The JSON writer adds the quotes and escapes, so a quotation mark in the value cannot break the
  // answer.
  proto::json::Writer name;
  name.string(*added);
  co_return Answer::json(std::move(name).take());
}

boost::asio::awaitable<Answer> account_discard(Call& call) {
  const std::string& profile = call.args.get<std::string>(0);
  co_return null_or_error(
      co_await on_pool(call, [&](accounts::Accounts& a) { return accounts::account_discard(a, profile); }));
}

}  // namespace lumbrio::bridge
