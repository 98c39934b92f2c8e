// The handling of one incoming envelope, as the envelope queue sees it.
#pragma once

#include "apps/desktop/client/session/texts.h"
#include "base/result.h"
#include "proto/envelope.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <span>
#include <string>

namespace lumbrio::client {

class Client;

// What became of one envelope.
struct EnvelopeOutcome {
  enum class Kind {
    handled,
    failed,  // used up all the same (its message key is spent), or never readable: acknowledged
    retry,   // a passing failure before anything of it was used up: the server may deliver it again
  };
  Kind kind = Kind::handled;
  std::optional<Error> error;

  static EnvelopeOutcome handled() { return {}; }
  static EnvelopeOutcome failed(Error e) { return {Kind::failed, std::move(e)}; }
  static EnvelopeOutcome retry(Error e) { return {Kind::retry, std::move(e)}; }
};

// The queue hands over consecutive envelopes one at a time, then ends their
// batch once no envelope follows at once (envelope_queue.h) or the batch is full. A handler
// may keep an envelope's store work until the batch ends: the queue
// acknowledges the batch's envelopes only after `end_batch` succeeded, and
// none of them when it failed (the server delivers them again).
class EnvelopeHandler {
 public:
  virtual ~EnvelopeHandler() = default;
  virtual boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                                  const proto::InEnvelope& envelope) = 0;
  // Makes what the batch's envelopes kept durable, with `ids` (the envelopes
  // about to be acknowledged) when it stores what spent their message keys:
  // an acknowledgement may be lost, and the server then delivers them again.
  // A handler that keeps nothing has nothing to do.
  virtual boost::asio::awaitable<Result<>> end_batch(Client&, std::span<const std::string>) { co_return Result<>(); }
};

}  // namespace lumbrio::client
