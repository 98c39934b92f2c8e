// Requests go through the session's `request`. The run lock spans a whole
// run; the watch map's lock is never held across a request, the store or an
// event.
#include "apps/desktop/client/presence/presence.h"

#include "apps/desktop/client/presence/presence_log.h"
#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "base/hex.h"
#include "proto/json_writer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lumbrio::client::presence {
namespace {

namespace asio = boost::asio;
using WatchMap = std::map<std::string, std::string>;

// The stored token, made and stored first when there is none.
Result<std::string> own_token(Client& client) {
  auto stored = store::kv_get_string(*client.store, store::kv_keys::PRESENCE_TOKEN);
  if (!stored) return stored.error();
  // The outer result tells whether the store could be read, the inner optional whether it held a
  // token.
  if (*stored) return std::move(**stored);
  std::string token = new_presence_token(client.random);
  // Saved before it is returned, so a token that could not be stored is not published.
  if (auto saved = store::kv_set_string(*client.store, store::kv_keys::PRESENCE_TOKEN, token); !saved)
    return saved.error();
  return token;
}

// Unblocked one-to-one contacts that handed over a token; a token met twice
// keeps the later record's user.
Result<WatchMap> tokens_to_watch(Client& client) {
  auto records = store::load_contacts(*client.store);
  if (!records) return records.error();
  WatchMap watch;
  for (const auto& record : records->contacts) {
    if (record.group || record.blocked || !record.presence_token) continue;
    watch[*record.presence_token] = record.user_id;
  }
  return watch;
}

// For requests where only success or failure matters; the content of the answer is dropped.
asio::awaitable<Result<>> ask(Client& client, proto::Request req) {
  auto answer = co_await request(client, std::move(req));
  if (!answer) co_return answer.error();
  co_return Result<>{};
}

// Publishes the own token, then the active state, then the list of watched tokens. The first
// failure ends the run, and the steps before it stay in effect. The caller must hold run_lock, as
// send_presence does.
asio::awaitable<Result<>> share(Presence& presence) {
  Client& client = presence.client();
  auto token = own_token(client);
  if (!token) co_return token.error();
  proto::Request publish = proto::request::SetPresenceToken{std::move(*token)};
  if (auto r = co_await ask(client, std::move(publish)); !r) co_return r;
  proto::Request active = proto::request::SetActive{presence.user_active.load()};
  if (auto r = co_await ask(client, std::move(active)); !r) co_return r;

  auto watch = tokens_to_watch(client);
  if (!watch) co_return watch.error();
  std::vector<std::string> tokens;
  tokens.reserve(watch->size());
  // The tokens are copied out before the map is moved away below.
  for (const auto& [t, user] : *watch) tokens.push_back(t);
  // Set before the request, because on_presence looks up each report's user in this map and would
  // drop the states that come with the answer.
  presence.watch.with([&](WatchMap& m) { m = std::move(*watch); });

  proto::Request watch_request = proto::request::WatchPresence{std::move(tokens)};
  auto answer = co_await request(client, std::move(watch_request));
  if (!answer) co_return answer.error();
  // An answer of another kind is not an error; it just brings no states.
  if (const auto* states = std::get_if<proto::response::Presence>(&*answer)) {
    for (const auto& report : states->list) on_presence(presence, report);
  }
  co_return Result<>{};
}

asio::awaitable<Result<>> stop_sharing(Presence& presence) {
  Client& client = presence.client();
  proto::Request withdraw = proto::request::SetPresenceToken{std::nullopt};
  if (auto r = co_await ask(client, std::move(withdraw)); !r) co_return r;
  proto::Request unwatch = proto::request::WatchPresence{};
  if (auto r = co_await ask(client, std::move(unwatch)); !r) co_return r;
  // Reached only after both requests succeed. If one fails, the map stays filled, reports still
  // find their users and no PRESENCE_OFF event goes out.
  presence.watch.with([](WatchMap& m) { m.clear(); });
  emit_account_event(client, events::PRESENCE_OFF, std::nullopt);
  co_return Result<>{};
}

// The shared pointer is taken by value, so the coroutine keeps the Presence alive until it ends.
// The failure text is only a view and must outlive it too, which the constants below do.
asio::awaitable<void> rotate_logged(std::shared_ptr<Presence> presence, std::string_view failure) {
  if (auto rotated = co_await rotate_presence_token(*presence); !rotated)
    log().warn(fmt::runtime(failure), rotated.error().for_log());
}

// The profile is pushed even if sending presence failed; neither result is reported.
asio::awaitable<void> presence_and_profile(std::shared_ptr<Presence> presence, std::string user) {
  (void)co_await send_presence(*presence);
  (void)co_await people::push_profile(*presence->people, std::move(user));
}

asio::awaitable<void> reset_logged(std::shared_ptr<Presence> presence, std::string_view failure) {
  if (auto reset = co_await people::reset_profile_sent(*presence->people); !reset)
    log().warn(fmt::runtime(failure), reset.error().for_log());
}

// Each text has one placeholder, for the error. The text is chosen at run time, which is why the
// calls wrap it in fmt::runtime.
constexpr std::string_view ROTATE_FAILED = "durum anahtarı yenilenemedi: {}";
constexpr std::string_view PRIVACY_FAILED = "gizlilik değişikliği uygulanamadı: {}";

}  // namespace

// Sixteen random bytes give a token of 32 hex digits.
std::string new_presence_token(Random& random) {
  std::array<std::uint8_t, 16> bytes{};
  random.fill(bytes);
  return to_hex(bytes);
}

asio::awaitable<Result<>> send_presence(Presence& presence) {
  Client& client = presence.client();
  // Being offline counts as success, so callers see no error although nothing was sent.
  if (!is_online(client)) co_return Result<>{};
  auto guard = co_await presence.run_lock.lock();
  // Read once the lock is held, so a run that had to wait follows the setting as it is now, and
  // sharing and withdrawing cannot interleave.
  if (people::account_settings(client).share_presence) co_return co_await share(presence);
  co_return co_await stop_sharing(presence);
}

void on_presence(Presence& presence, const proto::PresenceInfo& report) {
  // The user is copied out of the map, so nothing points into it once the lock is released.
  const std::optional<std::string> user = presence.watch.with([&](const WatchMap& m) -> std::optional<std::string> {
    auto it = m.find(report.token);
    if (it == m.end()) return std::nullopt;
    return it->second;
  });
  Client& client = presence.client();
  // Drops a report for a token that is not watched, or one that arrives while the client is not
  // active.
  if (!user || !client.active.load()) return;
  proto::json::Writer w;
  w.begin_object();
  w.key("userId");
  w.string(*user);
  w.key("online");
  w.boolean(report.online);
  w.key("lastSeen");
  // The key is written even without a time, as in {"userId":"u","online":true,"lastSeen":null}.
  if (report.last_seen) {
    w.i64(*report.last_seen);
  } else {
    w.null();
  }
  w.end_object();
  const std::string payload = std::move(w).take();
  emit_account_event(client, events::PRESENCE, payload);
}

asio::awaitable<Result<>> rotate_presence_token(Presence& presence) {
  Client& client = presence.client();
  const std::string token = new_presence_token(client.random);
  // Stored first, because send_presence reads the token back from the store. Offline, that call
  // succeeds without sending, and a later run publishes the new token.
  if (auto saved = store::kv_set_string(*client.store, store::kv_keys::PRESENCE_TOKEN, token); !saved) co_return saved;
  if (auto sent = co_await send_presence(presence); !sent) co_return sent;
  co_return co_await people::reset_profile_sent(*presence.people);
}

void send_presence_task(const std::shared_ptr<Presence>& presence) {
  // The pointer is a parameter and not a capture: parameters are kept in the coroutine's frame,
  // while captures would vanish with this temporary lambda.
  spawn(presence->client(), [](std::shared_ptr<Presence> p) -> asio::awaitable<void> {
    (void)co_await send_presence(*p);
  }(presence));
}

void rotate_presence_token_task(const std::shared_ptr<Presence>& presence) {
  spawn(presence->client(), rotate_logged(presence, ROTATE_FAILED));
}

void presence_and_profile_task(const std::shared_ptr<Presence>& presence, std::string user) {
  spawn(presence->client(), presence_and_profile(presence, std::move(user)));
}

void apply_privacy_change_task(const std::shared_ptr<Presence>& presence, bool presence_rule_changed) {
  // Rotating already ends with the reset of the sent profiles, so each branch starts just one
  // task. Without a change to the presence rule the token stays and only the reset runs.
  if (presence_rule_changed) {
    spawn(presence->client(), rotate_logged(presence, PRIVACY_FAILED));
  } else {
    spawn(presence->client(), reset_logged(presence, PRIVACY_FAILED));
  }
}

}  // namespace lumbrio::client::presence
