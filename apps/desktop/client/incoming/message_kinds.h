// The kind handlers of incoming messages, the changes peers make to them,
// their receipts and the conversation-wide payloads.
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
inline constexpr std::size_t MAX_REFUSED_IDS = 50;
inline constexpr std::size_t REACTION_MAX_CHARS = 8;
inline constexpr std::int64_t TYPING_WINDOW_MS = 10'000;
inline constexpr std::uint64_t AUTO_DOWNLOAD_IMAGE_MAX = 15'728'640;
inline constexpr std::uint64_t AUTO_DOWNLOAD_VOICE_MAX = 16'777'216;
// A peer's own repair interval: one re-send per sending device within it.
inline constexpr std::int64_t RESET_REQUEUE_INTERVAL_MS = 120'000;

// When a message with this `ttl` (seconds) sent at `ts` expires; none for no
// `ttl`, 0 or one above MAX_TTL_SECS. Saturates instead of overflowing on a
// server time near the end of the range.
std::optional<std::int64_t> expiry_of(std::optional<std::uint32_t> ttl, std::int64_t ts);

// The text alone, or built for a batch (the store step left to the batch).
boost::asio::awaitable<Result<>> handle_text(Incoming& incoming, const EnvelopeContext& ctx,
                                             proto::payload::Text text);
boost::asio::awaitable<Result<std::optional<StagedMessage>>> stage_text(Incoming& incoming,
                                                                        const EnvelopeContext& ctx,
                                                                        proto::payload::Text text);
boost::asio::awaitable<Result<>> handle_receipt(Incoming& incoming, const EnvelopeContext& ctx,
                                                proto::payload::Receipt receipt);
boost::asio::awaitable<Result<>> handle_file(Incoming& incoming, const EnvelopeContext& ctx,
                                             proto::payload::File file);
boost::asio::awaitable<Result<>> handle_edit(Incoming& incoming, const EnvelopeContext& ctx,
                                             proto::payload::Edit edit);
boost::asio::awaitable<Result<>> handle_delete(Incoming& incoming, const EnvelopeContext& ctx,
                                               proto::payload::Delete del);
boost::asio::awaitable<Result<>> handle_react(Incoming& incoming, const EnvelopeContext& ctx,
                                              proto::payload::React react);
boost::asio::awaitable<Result<>> handle_vote(Incoming& incoming, const EnvelopeContext& ctx,
                                             proto::payload::Vote vote);
boost::asio::awaitable<Result<>> handle_opened(Incoming& incoming, const EnvelopeContext& ctx,
                                               proto::payload::Opened opened);
boost::asio::awaitable<Result<>> handle_typing(Incoming& incoming, const EnvelopeContext& ctx,
                                               proto::payload::Typing typing);
boost::asio::awaitable<Result<>> handle_timer(Incoming& incoming, const EnvelopeContext& ctx,
                                              proto::payload::Timer timer);
boost::asio::awaitable<Result<>> handle_clear_chat(Incoming& incoming, const EnvelopeContext& ctx,
                                                   proto::payload::ClearChat clear);
boost::asio::awaitable<Result<>> handle_refused(Incoming& incoming, const EnvelopeContext& ctx,
                                                proto::payload::Refused refused);
boost::asio::awaitable<Result<>> handle_session_reset(Incoming& incoming, const EnvelopeContext& ctx,
                                                      proto::payload::SessionReset reset);

}  // namespace lumbrio::client::incoming
