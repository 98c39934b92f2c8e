/*
 * Records the user's activity and passes it to the server when allowed, and on request publishes
 * presence and then marks the profile as unsent.
 */
#include "apps/desktop/client/presence/user_activity.h"

#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"

namespace lumbrio::client::presence {

boost::asio::awaitable<Result<void>> set_user_active(Presence& presence, bool active) {
  Client& client = presence.client();
  // Stored before any check, so the value stays even if the request below fails.
  presence.user_active = active;
  if (!is_online(client)) co_return Result<void>{};
  const bool sharing =
      co_await net::run_blocking(client.blocking, [&] { return people::account_settings(client).share_presence; });
  if (!sharing) co_return Result<void>{};
  proto::Request report = proto::request::SetActive{active};
  auto answer = co_await request(client, std::move(report));
  if (!answer) co_return answer.error();
  co_return Result<void>{};
}

boost::asio::awaitable<Result<void>> apply_presence(Presence& presence) {
  // The profile is reset only after publishing succeeded; a failed send leaves the sent marks
  // alone.
  if (auto sent = co_await send_presence(presence); !sent) co_return sent.error();
  co_return co_await people::reset_profile_sent(*presence.people);
}

}  // namespace lumbrio::client::presence
