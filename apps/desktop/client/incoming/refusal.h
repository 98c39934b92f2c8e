// Telling a peer that a privacy rule turned it away, without flooding it, and
// leaving at once a group that added the user against the "groups" rule.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"
#include "base/result.h"
#include "proto/group.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::incoming {

// Within this window after a notice only one naming no message goes to the
// same peer under the same rule, and one leave fan-out per group and per adder.
inline constexpr std::int64_t NOTICE_WINDOW_MS = 600'000;
// Keys the throttle keeps at most; those whose window is over make room.
inline constexpr std::size_t NOTICE_THROTTLE_MAX = 4096;

// Queues a "refused" to `peer`. Notices naming message ids always go (and
// restart the window); the others at most once per window per peer and
// `kind` ("messages" or "groups"). The error is the queueing's.
boost::asio::awaitable<Result<>> throttled_notice(Incoming& incoming, std::string peer, std::string kind,
                                                  std::vector<std::string> ids, std::optional<std::string> group);

// In place of joining: sends the other members the state without the user
// (one of them made admin when none is), tells the adder, stores nothing. A
// group or an adder seen again within the window only logs, so a peer
// repeating the add, under the same group id or fresh ones, cannot make the
// user send without end.
boost::asio::awaitable<Result<>> leave_group_for_privacy(Incoming& incoming, proto::GroupState state,
                                                         std::string adder, std::string me);

}  // namespace lumbrio::client::incoming
