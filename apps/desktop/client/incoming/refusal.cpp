// Refusal notices and the automatic leave.
#include "apps/desktop/client/incoming/refusal.h"

#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/session/client.h"
#include "base/saturating.h"
#include "proto/payload.h"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

bool within_window(const TextMap<std::int64_t>& last, const std::string& key, std::int64_t now) {
  const auto it = last.find(key);
  return it != last.end() && saturating_sub(now, it->second) < NOTICE_WINDOW_MS;
}

// Records a send under every key unless one of them went less than the
// window ago and `always` is not set; true when the send may go. A full table
// first drops the entries whose window is over (they hold nothing back any
// more); still full, it records nothing new and lets only `always` through.
bool admit(Incoming& incoming, std::initializer_list<std::string> keys, bool always) {
  const std::int64_t now = now_ms(incoming.client());
  return incoming.notice_throttle.with([&](TextMap<std::int64_t>& last) {
    if (!always && std::any_of(keys.begin(), keys.end(), [&](const auto& key) { return within_window(last, key, now); }))
      return false;
    const auto missing = static_cast<std::size_t>(
        std::count_if(keys.begin(), keys.end(), [&](const auto& key) { return !last.contains(key); }));
    if (last.size() + missing > NOTICE_THROTTLE_MAX)
      std::erase_if(last, [&](const auto& entry) { return saturating_sub(now, entry.second) >= NOTICE_WINDOW_MS; });
    if (last.size() + missing > NOTICE_THROTTLE_MAX) return always;
    for (const auto& key : keys) last.insert_or_assign(key, now);
    return true;
  });
}

// A send that could not be queued must not hold the next one back.
void forget(Incoming& incoming, std::initializer_list<std::string> keys) {
  incoming.notice_throttle.with([&](TextMap<std::int64_t>& last) {
    for (const auto& key : keys) last.erase(key);
  });
}

}  // namespace

asio::awaitable<Result<>> throttled_notice(Incoming& incoming, std::string peer, std::string kind,
                                           std::vector<std::string> ids, std::optional<std::string> group) {
  const std::string key = peer + "|" + kind;
  if (!admit(incoming, {key}, !ids.empty())) co_return Result<>();
  proto::Payload notice = proto::payload::Refused{.ids = std::move(ids), .kind = std::move(kind), .group = std::move(group)};
  auto queued = co_await messaging::enqueue_payload(incoming.client(), std::move(peer), std::move(notice));
  if (!queued) forget(incoming, {key});
  co_return queued;
}

asio::awaitable<Result<>> leave_group_for_privacy(Incoming& incoming, proto::GroupState state, std::string adder,
                                                  std::string me) {
  // The leave itself is a group change and goes to every member each time:
  // members it skipped would go on counting the user in. Only the notice to
  // the adder is throttled.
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
    if (!queued) co_return queued;
    std::string kind = "groups";
    std::vector<std::string> no_ids;
    std::optional<std::string> named = group;
    (void)co_await throttled_notice(incoming, adder, std::move(kind), std::move(no_ids), std::move(named));
  }
  log().info(fmt::runtime(texts::LEFT_GROUP), adder);
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
