// The account's handler of incoming envelopes: decryption with the sending
// device's sessions, the payload read from the plaintext, the sender gates,
// then the handler of the payload's kind.
//
// Consecutive envelopes share one store batch (store_batch.h): the senders'
// sessions, the new messages of kinds that join batches and the envelopes'
// ids are written at the batch's end, in one commit, before any of them is
// acknowledged. Every other kind first has the batch's messages written, so
// it sees every earlier envelope's message stored, then runs inside the
// batch: its session is saved only with the batch, after its effect.
//
// Outcomes: a failure before anything of the envelope was used up (no
// identity, a device list that could not be fetched, no Olm account) is
// `retry`, so the server delivers it again; so is every envelope after a
// failed write until the batch ends (the Olm state is back to what the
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
  boost::asio::awaitable<Result<>> end_batch(Client& client, std::span<const std::string> envelope_ids) override;

  // Changed only on the account's strand.
  KindTable& kinds() { return kinds_; }

 private:
  boost::asio::awaitable<EnvelopeOutcome> apply(Incoming& incoming, const EnvelopeContext& ctx,
                                                proto::Payload payload);
  boost::asio::awaitable<Result<Gate>> gate_of(Client& client, const EnvelopeContext& ctx,
                                               const proto::Payload& payload, bool staged);
  boost::asio::awaitable<Result<>> write_staged(Incoming& incoming);

  std::weak_ptr<Incoming> incoming_;
  KindTable kinds_;
  StoreBatch batch_;
  std::optional<Error> failed_;  // a write of this batch failed
};

// The handler with every kind built so far.
std::shared_ptr<IncomingHandler> make_incoming_handler(std::weak_ptr<Incoming> incoming);

}  // namespace lumbrio::client::incoming
