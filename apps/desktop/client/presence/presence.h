// Presence: whether the user's contacts see the user online, and when last
// seen. The server knows only random tokens: the account publishes its own
// and watches the tokens its contacts handed over in their profiles; its
// reports are mapped back to user ids here. Rotating the token cuts off
// everyone who holds the old one (the profile carries it only where the
// privacy rules allow).
#pragma once

#include "apps/desktop/client/people/people.h"
#include "apps/desktop/client/session/guarded.h"
#include "apps/desktop/net/async_mutex.h"
#include "base/random.h"
#include "base/result.h"
#include "proto/presence.h"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::presence {

// The presence state of one account; owned by the account object.
class Presence {
 public:
  explicit Presence(std::shared_ptr<people::People> people) : people(std::move(people)) {}
  Presence(const Presence&) = delete;
  Presence& operator=(const Presence&) = delete;

  Client& client() const { return people->client(); }

  const std::shared_ptr<people::People> people;
  // The user's activity as the front end last reported it.
  std::atomic<bool> user_active{true};
  // One publishing run at a time, in arrival order, from its settings read to
  // its last request: a run that read "sharing on" must not publish after a
  // later "off" run withdrew the token.
  net::AsyncMutex run_lock{LockName::presence_run};
  // Watched token -> the user id of the contact who handed it over. Replaced
  // or emptied whole; held only for that and for one lookup.
  Guarded<std::map<std::string, std::string>> watch;
};

// 32 lower-case hex digits of a random 128-bit number.
std::string new_presence_token(Random& random);

// Publishes presence as the stored settings say (unreadable ones: sharing
// off); offline it does nothing and succeeds. The first failing step's error.
boost::asio::awaitable<Result<>> send_presence(Presence& presence);

// A report of the server: "presence" for a watched token, only from the
// active account. Never waits, never fails.
void on_presence(Presence& presence, const proto::PresenceInfo& report);

// A new token, published, and the profile due again for everyone.
boost::asio::awaitable<Result<>> rotate_presence_token(Presence& presence);

// Background tasks of the account.
// After a contact handed over a new token: publishes and watches again;
// a failure is dropped (the next connection publishes anyway).
void send_presence_task(const std::shared_ptr<Presence>& presence);
// After a block: rotates; a failure is logged.
void rotate_presence_token_task(const std::shared_ptr<Presence>& presence);
// After an unblock: watches again and sends `user` the profile; failures dropped.
void presence_and_profile_task(const std::shared_ptr<Presence>& presence, std::string user);
// After a change of the photo, about or presence rule: a presence change
// rotates, any other re-sends the profile; a failure is logged.
void apply_privacy_change_task(const std::shared_ptr<Presence>& presence, bool presence_rule_changed);

}  // namespace lumbrio::client::presence
