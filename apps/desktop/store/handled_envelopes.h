// The ids of the last envelopes whose handling is stored. The server delivers
// an envelope again until its acknowledgement arrives, and one whose message
// keys a stored session has already spent would not decrypt again: it must be
// recognised by its id and acknowledged. The ids are written in the same
// transaction as the sessions they spent, and kept while the server may still
// hold the envelope: for its lifetime, and within a generous count.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumbrio::store {

inline constexpr std::size_t HANDLED_ENVELOPES_KEPT = 100'000;
// The most ids one prune drops: a backlog (a month offline, a count far past
// the bound) goes over later batches, and no commit waits long for it. Above
// the largest batch, so the count bound keeps up once the backlog is gone.
inline constexpr std::size_t HANDLED_PRUNE_STEP = 512;
// How long the server keeps an envelope that was never acknowledged.
inline constexpr std::int64_t ENVELOPE_LIFETIME_MS = 30LL * 24 * 60 * 60 * 1000;

// Ids already held are left where they are; `now_ms` is stored with the new
// ones, and up to HANDLED_PRUNE_STEP of those older than the lifetime or
// beyond the count go. Meant for the caller's transaction that stores what
// the envelopes did.
Result<void> add_handled_envelopes(Store& store, std::span<const std::string> ids, std::int64_t now_ms);
// Drops the oldest ids the server no longer holds, at most
// HANDLED_PRUNE_STEP, in one statement.
Result<void> prune_handled_envelopes(Store& store, std::int64_t now_ms);
// Oldest first.
Result<std::vector<std::string>> load_handled_envelopes(Store& store);

}  // namespace lumbrio::store
