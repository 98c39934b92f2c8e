// A peer repaired its session with this device: what it may have missed is
// queued again, at most once per sending device (a user's device: ids are
// unique only within a user) within the peer's own repair interval, so a peer
// repeating resets cannot make the user re-send without end.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/devices/device_cache.h"
#include "apps/desktop/client/edits/requeue.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/session/client.h"
#include "base/saturating.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace lumbrio::client::incoming {
namespace {

// True when this device's reset may re-send now; records the time.
bool admit_requeue(Incoming& incoming, const EnvelopeContext& ctx) {
  const std::int64_t now = now_ms(incoming.client());
  std::string key = device_key(ctx.from_user, ctx.from_device);
  return incoming.reset_requeues.with([&](TextMap<std::int64_t>& last) {
    auto it = last.find(key);
    if (it != last.end() && saturating_sub(now, it->second) < RESET_REQUEUE_INTERVAL_MS) return false;
    last.insert_or_assign(std::move(key), now);
    return true;
  });
}

}  // namespace

boost::asio::awaitable<Result<>> handle_session_reset(Incoming& incoming, const EnvelopeContext& ctx,
                                                      proto::payload::SessionReset) {
  log().info(fmt::runtime(texts::SESSION_REPAIRED), ctx.from_user);
  if (ctx.from_me) co_return Result<>();
  if (!admit_requeue(incoming, ctx)) {
    log().info(fmt::runtime(texts::RESET_THROTTLED), ctx.from_user, ctx.from_device);
    co_return Result<>();
  }
  co_return co_await edits::requeue_after_repair(incoming.client(), ctx.from_user);
}

}  // namespace lumbrio::client::incoming
