// The store work of consecutive envelopes, committed together: the senders'
// Olm sessions (and the account when a one-time key was used), the new
// messages of the kinds that join batches, their conversations' records and
// unread marks. Until the commit nothing of it is written, so a crash leaves
// the saved sessions as they were and the envelopes unacknowledged: the
// server delivers them again and they decrypt again. The commit runs in one
// transaction under the contact lock and the `e2ee` lock; a failed one puts
// the in-memory Olm state back to what the store holds. Events,
// notifications and receipts go out after the commit.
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

  // Empties the batch whatever the result.
  boost::asio::awaitable<Result<>> commit(Incoming& incoming);

 private:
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
