// The kind handlers of incoming messages and their receipts.
#pragma once

#include "apps/desktop/client/incoming/kind_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumbrio::client::incoming {

inline constexpr std::uint32_t MAX_TTL_SECS = 31'622'400;
inline constexpr std::size_t INCOMING_TEXT_MAX_CHARS = 16'000;
inline constexpr std::size_t MAX_IDS_PER_PAYLOAD = 500;
inline constexpr std::size_t INCOMING_SNIPPET_MAX_CHARS = 200;

// When a message with this `ttl` (seconds) sent at `ts` expires; none for no
// `ttl`, 0 or one above MAX_TTL_SECS. Saturates instead of overflowing on a
// server time near the end of the range.
std::optional<std::int64_t> expiry_of(std::optional<std::uint32_t> ttl, std::int64_t ts);

boost::asio::awaitable<Result<>> handle_text(Incoming& incoming, const EnvelopeContext& ctx,
                                             proto::payload::Text text);
boost::asio::awaitable<Result<>> handle_receipt(Incoming& incoming, const EnvelopeContext& ctx,
                                                proto::payload::Receipt receipt);

}  // namespace lumbrio::client::incoming
