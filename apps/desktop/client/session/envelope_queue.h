// The account's incoming envelopes, handled strictly one at a time in arrival
// order: recent duplicates are skipped, and consecutive envelopes form a
// batch (until none follows at once, see envelopes_follow, at most
// ACK_BATCH_MAX) whose acknowledgements go out together in one frame once the
// handler's `end_batch` made them durable. One that failed before anything of it was
// used up is not acknowledged and leaves the duplicate filter, so the server
// delivers it again instead of it being lost; so does every envelope of a
// batch whose end failed. An envelope that arrives during a logout waits for
// its end (`Client::leave_lock`): handled if the logout failed, else left to
// the server.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lumbrio::client {

class Client;
class EnvelopeHandler;

inline constexpr std::size_t ACK_BATCH_MAX = 256;

// Runs until the queue is closed.
boost::asio::awaitable<void> run_envelope_queue(std::shared_ptr<Client> client,
                                               std::shared_ptr<EnvelopeHandler> handler);

// Whether another envelope follows at once: one is queued, or the receive
// loop still has bytes the peer sent to read (it wakes the queue's wait once
// it waits for the peer, and at every frame that is not an envelope, which
// ends an open batch too). Offline, none follows.
bool envelopes_follow(Client& client);

// Queues {"t":"ack","envelope_ids":[...]} without waiting; dropped when
// offline or when the writer queue is full.
void send_acks(Client& client, std::span<const std::string> envelope_ids);
void send_ack(Client& client, std::string_view envelope_id);

}  // namespace lumbrio::client
