// The call log: the record of each finished call (newest first, at most
// CALL_LOG_MAX, rebuilt from the "call" messages when it was never stored)
// and the "call" message it writes into the conversation.
#pragma once

#include "apps/desktop/client/calls/call_record.h"
#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::calls {

inline constexpr std::size_t CALL_BODY_MAX_CHARS = 200;
// Messages read per one-to-one conversation when the log is rebuilt.
inline constexpr std::uint32_t REBUILD_MESSAGES_PER_CONV = 2000;
// A repeated missed call joins the conversation's newest record when that is
// a missed incoming call at most this old.
inline constexpr std::int64_t REPEAT_JOIN_MS = 60'000;

// Puts the call at the front of the log (emitting "calls"), then stores its
// summary as a "call" message and updates the chat-list line. A log that
// cannot be loaded or stored only loses this record; the message and
// chat-list steps return their store errors. A `repeat` missed call (meta)
// whose conversation's newest record is a missed call of the last
// REPEAT_JOIN_MS counts one more on that record instead, moved to the front:
// no message, no view (nullopt). The store work runs on the blocking pool
// under the client's contact lock.
boost::asio::awaitable<Result<std::optional<messaging::MessageView>>> record_call(Client& client, CallsState& state,
                                                                                  std::string conv, std::string text,
                                                                                  bool from_me,
                                                                                  std::optional<CallMeta> meta);

// The stored log; rebuilt and stored once when there is none, or when the
// stored one could not be read (it is moved aside first). Blocking (store
// work): callers run it on the blocking pool.
Result<std::vector<CallRecord>> load_call_log(Client& client, CallsState& state);

// Forgets the records with these ids (no ids: every record) and emits
// "calls"; ids of no record are ignored. Blocking, like load_call_log.
Result<void> delete_call_records(Client& client, CallsState& state, const std::vector<std::string>& ids);

}  // namespace lumbrio::client::calls
