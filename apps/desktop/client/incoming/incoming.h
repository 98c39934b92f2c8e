// The incoming state of one account: the feature states the kind handlers
// reach, the refusal-notice throttle and the delivered receipts waiting per
// author. Owned by the account object; every kind handler is given it.
#pragma once

#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/client/media/media_state.h"
#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/client/presence/presence.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "apps/desktop/client/session/guarded.h"
#include "apps/desktop/client/session/keyed_hash.h"
#include "apps/desktop/client/stories/stories.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::incoming {

// The ids of stored messages of one author that wait for a delivered
// receipt, and whether a task is sending that author's receipts.
struct WaitingReceipts {
  std::vector<std::string> ids;
  bool sending = false;
};

class Incoming : public std::enable_shared_from_this<Incoming> {
 public:
  explicit Incoming(std::shared_ptr<messaging::Messaging> messaging) : messaging(std::move(messaging)) {}
  Incoming(const Incoming&) = delete;
  Incoming& operator=(const Incoming&) = delete;

  Client& client() const { return messaging->client(); }
  Devices& devices() const { return *messaging->devices; }

  const std::shared_ptr<messaging::Messaging> messaging;
  // The account's feature states the payload handlers reach; set by the
  // account's open before any task of the account starts.
  std::shared_ptr<groups::Groups> groups;
  std::shared_ptr<stories::Stories> stories;
  std::shared_ptr<presence::Presence> presence;
  std::shared_ptr<calls::CallsState> calls;
  std::shared_ptr<media::MediaState> media;
  std::shared_ptr<scheduled::Schedules> schedules;  // the reminder list, for planned calls
  // Throttle key ("{peer}|{kind}", "{group}|leave", "{adder}|adds") -> Unix ms
  // of the last send; at most NOTICE_THROTTLE_MAX keys.
  Guarded<TextMap<std::int64_t>> notice_throttle;
  // Authors -> the ids that wait for a delivered receipt (delivered_receipts.h).
  Guarded<TextMap<WaitingReceipts>> delivered_waiting;
  // Sending device (device_key) -> Unix ms of the last re-send its session reset started.
  Guarded<TextMap<std::int64_t>> reset_requeues;
};

}  // namespace lumbrio::client::incoming
