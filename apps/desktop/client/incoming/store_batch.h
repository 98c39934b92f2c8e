// The store work of consecutive envelopes, committed together: the senders'
// Olm sessions (and the account when a one-time key was used), the new
// messages of the kinds that join batches, their conversations' records and
// unread marks, and the ids of the envelopes. Until the commit no session is
// written, so a crash leaves the saved sessions as they were and the
// envelopes unacknowledged: the server delivers them again and they decrypt
// again. Once committed, the sessions have spent the envelopes' message keys;
// an acknowledgement lost to a crash brings them again, and their stored ids
// (store/handled_envelopes.h) make them known without a decryption. The
// commit runs in one transaction under the contact lock and the `e2ee` lock;
// a failed one puts the in-memory Olm state back to what the store holds.
// Events, notifications and receipts go out after the commit.
//
// A kind that does not join batches runs in the middle of one: the messages
// staged before it are written first (without the sessions), so that it sees
// them; what it stores itself may be stored again when the batch comes again
// after a crash, as a stored message id keeps the first copy.
//
// While a batch holds a sender's unsaved session it also holds the devices'
// send lock: an own send saves the sessions of the devices it encrypts for,
// and a saved session that already spent the batch's message keys would make
// the envelopes undecryptable when a failed commit or a crash brings them
// again. Sends wait for the commit instead.
#pragma once

#include "apps/desktop/client/incoming/gates.h"
#include "apps/desktop/client/incoming/incoming.h"
#include "apps/desktop/client/incoming/kind_table.h"
#include "apps/desktop/net/async_mutex.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::incoming {

class StoreBatch {
 public:
  // Taken before the batch's first decryption; the commit lets go of it.
  bool holds_sends() const { return sends_.devices != nullptr; }
  void hold_sends(std::shared_ptr<Devices> devices, net::AsyncMutex::Guard guard) {
    sends_ = {std::move(devices), std::move(guard)};
  }
  // The sending device's sessions are saved at the commit.
  void keep_sessions(const std::string& identity_key, bool account_changed);
  void add(StagedMessage staged) { staged_.push_back(std::move(staged)); }

  // A sender's gate for one kind, read once per batch.
  std::optional<Gate> gate(std::string_view key) const;
  void remember_gate(std::string key, Gate gate) { gates_.insert_or_assign(std::move(key), gate); }

  // Writes the staged messages alone and announces them; the sessions and
  // the sends stay held. A failure empties the batch as a failed commit does.
  boost::asio::awaitable<Result<>> write_messages(Incoming& incoming);
  // Everything, with `envelope_ids`; empties the batch whatever the result.
  boost::asio::awaitable<Result<>> commit(Incoming& incoming, std::span<const std::string> envelope_ids);

 private:
  // The staged messages, and with `with_olm` the sessions, the account and
  // the ids too; a failure empties the batch and restores the Olm state.
  boost::asio::awaitable<Result<>> store(Incoming& incoming, bool with_olm, std::span<const std::string> envelope_ids);

  std::vector<std::string> identity_keys_;
  bool account_changed_ = false;
  std::vector<StagedMessage> staged_;
  TextMap<Gate> gates_;
  struct HeldSends {
    std::shared_ptr<Devices> devices;  // outlives the guard, which unlocks its mutex
    net::AsyncMutex::Guard guard;
  } sends_;
};

}  // namespace lumbrio::client::incoming
