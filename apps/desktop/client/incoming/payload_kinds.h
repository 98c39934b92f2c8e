// The kind handlers of group states, join requests, stories and their views
// and deletions, profiles, shared sticker packs and call signals.
#pragma once

#include "apps/desktop/client/incoming/kind_table.h"

#include <cstddef>
#include <cstdint>

namespace lumbrio::client::incoming {

inline constexpr std::size_t MAX_JOIN_REQUESTS = 100;
// 24 hours in milliseconds (24 × 3,600 × 1,000).
inline constexpr std::int64_t STORY_MAX_AGE_MS = 86'400'000;
inline constexpr std::size_t STORY_ID_MAX_BYTES = 64;
// One minute in milliseconds.
inline constexpr std::int64_t CALL_MAX_AGE_MS = 60'000;
inline constexpr std::size_t MAX_ROOM_PARTICIPANTS = 16;
// Counted with char_count, not in bytes. A name of 120 characters is accepted; at 121 the whole
// pack is ignored, not shortened.
inline constexpr std::size_t PACK_NAME_MAX_CHARS = 120;
// 5 × 1024 × 1024 bytes, itself still allowed. A larger photo counts as no photo, which also
// clears the one stored for that peer.
inline constexpr std::uint64_t PROFILE_PHOTO_MAX_BYTES = 5'242'880;

// Like the other handlers here, it takes its payload by value, so the coroutine frame owns it,
// while `incoming` and `ctx` are references that must stay alive until the awaited call finishes.
boost::asio::awaitable<Result<>> handle_group_update(Incoming& incoming, const EnvelopeContext& ctx,
                                                     proto::payload::GroupUpdate update);
boost::asio::awaitable<Result<>> handle_join_request(Incoming& incoming, const EnvelopeContext& ctx,
                                                     proto::payload::JoinRequest request);
boost::asio::awaitable<Result<>> handle_story(Incoming& incoming, const EnvelopeContext& ctx,
                                              proto::payload::Story story);
boost::asio::awaitable<Result<>> handle_story_view(Incoming& incoming, const EnvelopeContext& ctx,
                                                   proto::payload::StoryView view);
boost::asio::awaitable<Result<>> handle_story_delete(Incoming& incoming, const EnvelopeContext& ctx,
                                                     proto::payload::StoryDelete removal);
// Does nothing for a profile that comes from the user's own account.
boost::asio::awaitable<Result<>> handle_profile(Incoming& incoming, const EnvelopeContext& ctx,
                                                proto::payload::Profile profile);
// An ignored pack stores no message.
boost::asio::awaitable<Result<>> handle_pack(Incoming& incoming, const EnvelopeContext& ctx,
                                             proto::payload::Pack pack);
boost::asio::awaitable<Result<>> handle_call(Incoming& incoming, const EnvelopeContext& ctx,
                                             proto::payload::Call call);

}  // namespace lumbrio::client::incoming
