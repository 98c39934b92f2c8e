// A loopback server speaking the messaging protocol over real sockets, ws:// or
// wss:// with a certificate made at start, on its own thread. Tests point a
// client at address() and inspect or bend the server through this class.
#pragma once

#include "tests/server/options.h"
#include "tests/server/records.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::testserver {

class TestServer {
 public:
  explicit TestServer(Options options = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Listens on 127.0.0.1 with an ephemeral port; port() is valid when it returns.
  // A server starts once.
  void start();
  // Cuts every connection and ends the server's thread; the state stays readable.
  void stop();

  std::uint16_t port() const;
  // "ws://127.0.0.1:PORT/ws" or "wss://127.0.0.1:PORT/ws".
  std::string url() const;
  // url() with cert_pin() for wss://: what a client's address field takes.
  std::string address() const;
  // "#sha256=" and the SHA-256 of the whole DER certificate; empty over ws://.
  std::string cert_pin() const;
  // "#spki=" and the SHA-256 of the certificate's SubjectPublicKeyInfo; empty over ws://.
  std::string spki_pin() const;

  // What the server holds.
  std::vector<std::string> user_ids() const;
  std::optional<DeviceInfo> device(const std::string& device_id) const;
  // What "get_devices" answers for the user.
  std::vector<DeviceKeys> listed_devices(const std::string& user_id) const;
  // Envelopes waiting for the device's acknowledgement, oldest first.
  std::vector<Envelope> stored_envelopes(const std::string& device_id) const;
  // How many client frames with this "t", or requests with this "op", arrived.
  std::size_t received(const std::string& name) const;
  // Envelope ids in every acknowledgement so far, repeats included.
  std::size_t acked_ids() const;
  // Frames refused because the client wrote them in another form than the protocol's.
  std::vector<std::string> protocol_errors() const;
  // Re-checks `done` after every change of the server's state; false on timeout.
  bool wait_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // The presence token bound to the device; none when it has none.
  std::optional<std::string> presence_token(const std::string& device_id) const;
  // What a watcher of the token is told now; none for a token bound to no device.
  std::optional<TokenPresence> token_presence(const std::string& token) const;

  // The bytes of a blob as stored so far; none for an unknown id.
  std::optional<std::vector<std::uint8_t>> blob(const std::string& blob_id) const;
  // Stores a complete blob without a request and gives its id.
  std::string add_blob(std::vector<std::uint8_t> data);
  // The account box the user parked; none when there is none.
  std::optional<ParkRecord> parked_box(const std::string& user_id) const;

  // What "update_info" offers and "update_chunk" serves from now; none offers nothing.
  void set_update_offer(std::optional<UpdateOffer> offer);

  // Test-only shaping of accounts, which the protocol itself cannot do.
  // Registers a device as a "register" frame would, without a connection, so a
  // client test can start from a registered profile; gives the device as stored.
  DeviceInfo register_device(std::string identity_key, std::string signing_key,
                             std::vector<SignedKey> one_time_keys = {},
                             std::optional<SignedKey> fallback_key = std::nullopt);
  // Parks a box for the user as a "park" request would.
  void park_box(const std::string& user_id, ParkRecord record);
  // The next registration adds its device to `user_id` instead of making a new user.
  void join_next_registration(std::string user_id);
  // "get_devices" lists the device with these keys; its sign-in still uses the registered ones.
  void set_listed_keys(const std::string& device_id, std::string identity_key, std::string signing_key);
  // Lists a device of another user among `user_id`'s devices too.
  void list_device_under(const std::string& user_id, const std::string& device_id);
  // The next key claimed for the device carries a signature that does not verify.
  void bad_signature_on_next_claim(const std::string& device_id);

  // What "ice_servers" answers from now on.
  void set_ice_servers(std::vector<IceServer> servers);

  // Faults.
  // Cuts the device's connection, or every connection when `device_id` is empty.
  void drop_connections(const std::string& device_id = {});
  // While on, the server reads every frame and answers none, the handshake included.
  void set_silent(bool on);
  // `device` empty: for every device; else for that device's requests only.
  void set_request_fault(const std::string& op, RequestFault fault, const std::string& device = {});
  // Serves and answers, in arrival order, the requests held by RequestFault::held.
  void release_held();
  void set_blob_faults(BlobFaults faults);
  void set_restore_faults(RestoreFaults faults);
  // The n-th "send" request from now (1 = the next) cuts its connection
  // unanswered and undelivered; 0 switches it off.
  void cut_at_send(std::size_t n);
  // Every frame from the device once it is signed in is handled `delay` after it
  // arrived, in arrival order, as over a slow uplink; zero switches it off.
  void set_uplink_delay(const std::string& device_id, std::chrono::milliseconds delay);
  // Sends a frame that is no JSON to the device; false when it is not connected.
  bool push_unreadable_frame(const std::string& device_id);
  // While on, a registration is answered with "registered" and its connection
  // then closed, without "ready".
  void set_close_after_registration(bool on);
  // While on, every envelope is delivered twice with the same id.
  void set_deliver_twice(bool on);
  // While on, acknowledgements are read and forgotten: the envelopes come
  // again at the next connection.
  void set_drop_acks(bool on);
  // While set, a registration is answered with `frame` instead of "registered",
  // registers nothing and is closed.
  void set_registration_answer(std::optional<std::string> frame);
  // While set, `frame` goes out after every good "prove", before "ready".
  void set_before_ready(std::optional<std::string> frame);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumbrio::testserver
