// The account's handler of incoming envelopes: decryption with the sending
// device's sessions, the payload read from the plaintext, the sender gates,
// then the handler of the payload's kind.
//
// Outcomes: a failure before anything of the envelope was used up (no
// identity, a device list that could not be fetched, no Olm account) is
// `retry`, so the server delivers it again; once decrypted its message key is
// spent, so every later failure is `failed` and acknowledged. An Olm state
// that could not be saved does not drop the payload: it is applied, then the
// save error is reported. Errors built from payload content carry a log form
// of ids, kinds and sizes only.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"
#include "apps/desktop/client/incoming/kind_table.h"
#include "apps/desktop/client/session/envelope_handler.h"

#include <memory>

namespace lumbrio::client::incoming {

class IncomingHandler final : public EnvelopeHandler {
 public:
  IncomingHandler(std::weak_ptr<Incoming> incoming, KindTable kinds)
      : incoming_(std::move(incoming)), kinds_(std::move(kinds)) {}

  boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                          const proto::InEnvelope& envelope) override;

  // Changed only on the account's strand.
  KindTable& kinds() { return kinds_; }

 private:
  boost::asio::awaitable<Result<>> apply(Incoming& incoming, const EnvelopeContext& ctx, proto::Payload payload);

  std::weak_ptr<Incoming> incoming_;
  KindTable kinds_;
};

// The handler with every kind built so far.
std::shared_ptr<IncomingHandler> make_incoming_handler(std::weak_ptr<Incoming> incoming);

}  // namespace lumbrio::client::incoming
