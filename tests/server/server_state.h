// Everything the test server knows: users and their listed devices, each
// device's keys, the envelopes waiting for each device, and what it received.
// Shared by the server's thread and the test's thread, behind one mutex.
#pragma once

#include "base/result.h"
#include "tests/server/client_frames.h"
#include "tests/server/records.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumbrio::testserver {

class ServerState {
 public:
  explicit ServerState(std::function<std::int64_t()> clock);

  struct Identity {
    std::string user_id;
    std::string device_id;
  };
  // A new device under a new user, or under the user named by `join_next_registration`.
  Identity register_device(const Register& registration);

  std::optional<DeviceInfo> device(const std::string& device_id) const;
  std::vector<std::string> user_ids() const;
  // The devices "get_devices" answers for a user: its own and any listed under it, with their listed keys.
  std::vector<DeviceKeys> listed_devices(const std::string& user_id) const;

  // False when the device is unknown.
  bool upload_keys(const std::string& device_id, const UploadKeys& upload);

  struct Claim {
    std::optional<SignedKey> key;
    std::uint32_t remaining = 0;  // one-time keys left after this claim
  };
  // The oldest one-time key, else the fallback key (kept); empty when the device is unknown.
  std::optional<Claim> claim_key(const std::string& device_id);

  struct Accepted {
    std::int64_t ts = 0;
    std::vector<Envelope> envelopes;  // with their ids, in request order
  };
  // Gives every envelope an id and, unless the send is ephemeral, stores it for
  // its device until acknowledged; the caller delivers to the devices online now.
  Result<Accepted> accept_send(const std::string& from_user, const std::string& from_device, const Send& send);
  std::vector<Envelope> stored_envelopes(const std::string& device_id) const;
  void ack(const std::string& device_id, const std::vector<std::string>& envelope_ids);

  // Each gives the reports its change caused, for the watchers of those tokens.
  std::vector<TokenPresence> set_online(const std::string& device_id, bool online);
  // Binds the token to the device (a token the device had before is withdrawn); none unbinds.
  std::vector<TokenPresence> set_presence_token(const std::string& device_id, std::optional<std::string> token);
  std::vector<TokenPresence> set_active(const std::string& device_id, bool active);
  // The reports of the bound tokens among `tokens`, in their order.
  std::vector<TokenPresence> token_presence(const std::vector<std::string>& tokens) const;
  std::optional<std::string> presence_token(const std::string& device_id) const;

  // User names: unique among users, stored as sent.
  Result<void> set_username(const std::string& user_id, std::optional<std::string> username);
  struct FoundUser {
    std::string user_id;
    std::optional<std::string> username;
  };
  // By exact user name, with or without a leading "@", else by user id.
  std::optional<FoundUser> lookup(const std::string& query) const;

  // What "ice_servers" answers; none until a test sets them.
  void set_ice_servers(std::vector<IceServer> servers);
  std::vector<IceServer> ice_servers() const;
  // One parked account box per user; a new park replaces the old one.
  void park(const std::string& user_id, ParkRecord record);
  // False when nothing was parked.
  bool unpark(const std::string& user_id);
  std::optional<ParkRecord> parked(const std::string& user_id) const;

  void count_received(const std::string& name);
  std::size_t received(const std::string& name) const;
  // Envelope ids in every acknowledgement so far, repeats included.
  std::size_t acked_ids() const;
  void record_protocol_error(std::string error);
  std::vector<std::string> protocol_errors() const;

  // Test-only shaping of accounts.
  void join_next_registration(std::string user_id);
  void set_listed_keys(const std::string& device_id, std::string identity_key, std::string signing_key);
  void list_device_under(const std::string& user_id, const std::string& device_id);
  void bad_signature_on_next_claim(const std::string& device_id);

  // What "update_info" and "update_chunk" answer; none: "update_info" offers nothing.
  void set_update_offer(std::optional<UpdateOffer> offer);
  std::optional<UpdateOffer> update_offer() const;

  // Re-checks `done` after every change until it holds; false when `timeout` passed first.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

 private:
  struct Device {
    std::string user_id;
    DeviceKeys registered;
    std::optional<DeviceKeys> listed;  // keys shown in place of the registered ones
    std::deque<SignedKey> one_time_keys;
    std::optional<SignedKey> fallback_key;
    std::deque<Envelope> mailbox;
    bool bad_signature_next = false;
    std::optional<std::string> presence_token;
    bool active = true;  // the last set_active
    std::optional<std::int64_t> last_seen;
  };

  void changed();
  bool listed_under(const std::string& user_id, const std::string& device_id) const;
  bool present(const std::string& device_id, const Device& device) const;
  // Runs `change` on the device and reports its token when its presence changed.
  std::vector<TokenPresence> presence_change(const std::string& device_id, const std::function<void(Device&)>& change);

  std::function<std::int64_t()> clock_;
  const std::string envelope_prefix_;

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> users_;  // user id -> listed device ids
  std::map<std::string, Device> devices_;
  std::set<std::string> online_;
  std::map<std::string, std::string> token_devices_;  // presence token -> device id
  std::map<std::string, std::string> usernames_;      // user id -> user name
  std::map<std::string, ParkRecord> parked_;          // user id -> parked account box
  std::map<std::string, std::size_t> received_;
  std::size_t acked_ids_ = 0;
  std::vector<std::string> protocol_errors_;
  std::vector<IceServer> ice_servers_;
  std::optional<std::string> join_user_;
  std::uint64_t next_envelope_ = 0;
  std::optional<UpdateOffer> update_offer_;

  mutable std::mutex change_mutex_;
  mutable std::condition_variable change_cv_;
  std::uint64_t generation_ = 0;
};

}  // namespace lumbrio::testserver
