// Each body calls one function of the people feature; a change of a privacy
// rule starts, after the answer, what brings the contacts in line.
#include "apps/desktop/main/bridge/settings_commands.h"

#include "apps/desktop/client/people/settings_change.h"

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> get_settings(Call& call) {
  auto json = co_await client::people::settings_json(*call.client);
  if (!json) co_return Answer::error(json.error().text());
  co_return Answer::json(std::move(*json));
}

boost::asio::awaitable<Answer> set_settings(Call& call) {
  store::Settings next = call.args.get<store::Settings>(0);
  auto changed = co_await client::people::save_settings(*call.client, std::move(next));
  if (!changed) co_return Answer::error(changed.error().text());
  if (changed->seen && call.services.privacy_change) {
    call.after_answer = [work = call.services.privacy_change, account = call.account, presence = changed->presence] {
      work(account, presence);
    };
  }
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
