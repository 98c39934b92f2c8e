// The account's handler of incoming envelopes: decryption with the sending
// device's sessions, the payload read from the plaintext, the sender gates,
// then the handler of the payload's kind.
//
// Consecutive envelopes share one store batch (store_batch.h): the senders'
// sessions and the new messages of kinds that join batches are written at
// the batch's end, in one commit, before any of them is acknowledged. Every
// other kind first commits what the batch holds, so it sees every earlier
// envelope's effect stored, then runs alone as before.
//
// Outcomes: a failure before anything of the envelope was used up (no
// identity, a device list that could not be fetched, no Olm account) is
// `retry`, so the server delivers it again; so is every envelope after a
// failed commit until the batch ends (the Olm state is back to what the
// store holds, so they decrypt again later). Once decrypted, a failure of
// the envelope's own handling is `failed` and acknowledged with its batch.
// Errors built from payload content carry a log form of ids, kinds and sizes
// only.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"
#include "apps/desktop/client/incoming/kind_table.h"
#include "apps/desktop/client/incoming/store_batch.h"
#include "apps/desktop/client/session/envelope_handler.h"

#include <memory>
#include <optional>

namespace lumbrio::client::incoming {

class IncomingHandler final : public EnvelopeHandler {
 public:
  IncomingHandler(std::weak_ptr<Incoming> incoming, KindTable kinds)
      : incoming_(std::move(incoming)), kinds_(std::move(kinds)) {}

  boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                          const proto::InEnvelope& envelope) override;
  boost::asio::awaitable<Result<>> end_batch(Client& client) override;

  // Changed only on the account's strand.
  KindTable& kinds() { return kinds_; }

 private:
  boost::asio::awaitable<EnvelopeOutcome> apply(Incoming& incoming, const EnvelopeContext& ctx,
                                                proto::Payload payload);
  boost::asio::awaitable<Result<Gate>> gate_of(Client& client, const EnvelopeContext& ctx,
                                               const proto::Payload& payload, bool staged);
  boost::asio::awaitable<Result<>> commit(Incoming& incoming);

  std::weak_ptr<Incoming> incoming_;
  KindTable kinds_;
  StoreBatch batch_;
  std::optional<Error> failed_;  // a commit of this batch failed
};

// The handler with every kind built so far.
std::shared_ptr<IncomingHandler> make_incoming_handler(std::weak_ptr<Incoming> incoming);

}  // namespace lumbrio::client::incoming
