// The sender gates of an incoming payload: blocked senders are dropped, and
// strangers are held to the "messages" privacy rule. Payloads of the user's
// own devices and payloads addressed to a group skip both (their handlers
// check group membership instead); a group state is never gated here.
#pragma once

#include "apps/desktop/client/incoming/kind_table.h"
#include "base/result.h"
#include "proto/payload.h"

#include <optional>
#include <string>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::incoming {

// Addressed to a group, by the kind's own rule.
bool is_group_payload(const proto::Payload& payload);

enum class Gate {
  pass,
  drop,    // silently
  refuse,  // dropped, and the sender is told which message was refused
};

// Own-device, group-state and group payloads pass without a look at the store.
bool skips_gates(const EnvelopeContext& ctx, const proto::Payload& payload);

// Blocking: reads the sender's record and the privacy rules.
Result<Gate> sender_gate(Client& client, const EnvelopeContext& ctx, const proto::Payload& payload);

// The message id a refused notice names: texts, packs and files carry one.
std::optional<std::string> refusable_id(const proto::Payload& payload);

}  // namespace lumbrio::client::incoming
