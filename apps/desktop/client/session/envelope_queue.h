// The account's incoming envelopes, handled strictly one at a time in arrival
// order: recent duplicates are skipped, each envelope is acknowledged once its
// handling has used it up. One that failed before anything of it was used up
// is not acknowledged and leaves the duplicate filter, so the server delivers
// it again instead of it being lost.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string_view>

namespace lumbrio::client {

class Client;
class EnvelopeHandler;

// Runs until the queue is closed.
boost::asio::awaitable<void> run_envelope_queue(std::shared_ptr<Client> client,
                                               std::shared_ptr<EnvelopeHandler> handler);

// Queues {"t":"ack","envelope_ids":[id]} without waiting; dropped when offline
// or when the writer queue is full.
void send_ack(Client& client, std::string_view envelope_id);

}  // namespace lumbrio::client
