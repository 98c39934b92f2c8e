// The handling of one incoming envelope, as the envelope queue sees it.
#pragma once

#include "apps/desktop/client/session/texts.h"
#include "base/result.h"
#include "proto/envelope.h"

#include <boost/asio/awaitable.hpp>

#include <optional>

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

class EnvelopeHandler {
 public:
  virtual ~EnvelopeHandler() = default;
  virtual boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                                  const proto::InEnvelope& envelope) = 0;
};

}  // namespace lumbrio::client
