// Refusal notices and the automatic leave.
#include "apps/desktop/client/incoming/refusal.h"

#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/session/client.h"
#include "proto/payload.h"

#include <algorithm>

#include <fmt/format.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// Records a send under `key` unless one went less than the window ago and
// `always` is not set; true when the send may go.
bool admit(Incoming& incoming, const std::string& key, bool always) {
  const std::int64_t now = now_ms(incoming.client());
  return incoming.notice_throttle.with([&](TextMap<std::int64_t>& last) {
    auto it = last.find(key);
    if (!always && it != last.end() && now - it->second < NOTICE_WINDOW_MS) return false;
    last.insert_or_assign(key, now);
    return true;
  });
}

// A send that could not be queued must not hold the next one back.
void forget(Incoming& incoming, const std::string& key) {
  incoming.notice_throttle.with([&](TextMap<std::int64_t>& last) { last.erase(key); });
}

}  // namespace

asio::awaitable<Result<>> throttled_notice(Incoming& incoming, std::string peer, std::string kind,
                                           std::vector<std::string> ids, std::optional<std::string> group) {
  const std::string key = peer + "|" + kind;
  if (!admit(incoming, key, !ids.empty())) co_return Result<>();
  proto::Payload notice = proto::payload::Refused{.ids = std::move(ids), .kind = std::move(kind), .group = std::move(group)};
  auto queued = co_await messaging::enqueue_payload(incoming.client(), std::move(peer), std::move(notice));
  if (!queued) forget(incoming, key);
  co_return queued;
}

asio::awaitable<Result<>> leave_group_for_privacy(Incoming& incoming, proto::GroupState state, std::string adder,
                                                  std::string me) {
  const std::string key = state.id + "|leave";
  if (!admit(incoming, key, false)) {
    log().info(fmt::runtime(texts::LEAVE_THROTTLED), adder, state.id);
    co_return Result<>();
  }
  std::erase_if(state.members, [&](const proto::GroupMember& m) { return m.user == me; });
  if (!state.members.empty()) {
    messaging::Recipients recipients;
    for (const auto& m : state.members) recipients.push_back(m.user);
    if (std::none_of(state.members.begin(), state.members.end(), [](const auto& m) { return m.admin; }))
      state.members.front().admin = true;
    ++state.version;
    const std::string group = state.id;
    proto::Payload update = proto::payload::GroupUpdate{std::move(state)};
    auto queued = co_await messaging::enqueue_payload(incoming.client(), group, std::move(update),
                                                      std::move(recipients));
    if (!queued) {
      forget(incoming, key);
      co_return queued;
    }
    std::string kind = "groups";
    std::vector<std::string> no_ids;
    std::optional<std::string> named = group;
    (void)co_await throttled_notice(incoming, adder, std::move(kind), std::move(no_ids), std::move(named));
  }
  log().info(fmt::runtime(texts::LEFT_GROUP), adder);
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
