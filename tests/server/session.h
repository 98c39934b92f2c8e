// One client connection of the test server: the register or login handshake,
// then requests, acknowledgements and pushed envelopes. All of it runs on the
// server's single I/O thread.
#pragma once

#include "tests/server/blob_store.h"
#include "tests/server/client_frames.h"
#include "tests/server/faults.h"
#include "tests/server/server_frames.h"
#include "tests/server/server_state.h"
#include "tests/server/socket.h"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace lumbrio::testserver {

class Session;

// The open connections, and which of them speaks for each signed-in device.
class SessionTable {
 public:
  explicit SessionTable(ServerState& state) : state_(state) {}

  void add(std::shared_ptr<Session> session);
  void remove(Session* session);
  // Marks `session` as the device's connection; an older one of the same device is dropped.
  void attach(const std::string& device_id, Session* session);
  Session* find(const std::string& device_id) const;
  // Cuts the device's connection, or every connection when `device_id` is empty.
  void drop(const std::string& device_id);
  // Forgets every connection once the I/O thread has ended.
  void clear();
  // Pushes each report to the connections watching its token.
  void tell_watchers(const std::vector<TokenPresence>& reports) const;
  // Serves the requests every connection holds back.
  void release_held() const;

 private:
  ServerState& state_;
  std::set<std::shared_ptr<Session>> open_;
  std::map<std::string, Session*> by_device_;
};

struct Services {
  ServerState& state;
  const FaultPlan& faults;
  const ServerFrames& frames;
  SessionTable& sessions;
  BlobStore& blobs;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::unique_ptr<Socket> socket, Services services, boost::asio::any_io_executor executor);

  // Reads and answers frames until the connection ends.
  boost::asio::awaitable<void> run();
  // Queues a frame; frames go out in the order queued.
  void push(std::string frame);
  void drop() { socket_->drop(); }
  // Pushes the report when this connection watches its token.
  void tell(const TokenPresence& report);
  void release_held();

 private:
  // A restore goes fresh, salt_sent (after restore_begin), box_open (after a good proof).
  enum class Phase { fresh, challenged, ready, salt_sent, box_open, refused };

  boost::asio::awaitable<void> write_queued();
  // Handles the delayed frames at their times while the connection lasts.
  boost::asio::awaitable<void> handle_delayed();
  void handle(std::string_view text);
  void on_register(const Register& msg);
  void on_login(const Login& msg);
  void on_prove(const Prove& msg);
  void on_req(const Req& msg);
  void on_ack(const Ack& msg);
  void on_invalid(const Invalid& msg);
  void on_restore_begin(const RestoreBegin& msg);
  void on_restore_prove(const RestoreProve& msg);
  void on_restore_get(const RestoreGet& msg);
  std::string answer(std::uint64_t id, const Request& request);
  std::string answer_claim(std::uint64_t id, const ClaimKey& claim);
  std::string answer_send(std::uint64_t id, const Send& send);
  std::string answer_blob_put(std::uint64_t id, const BlobPut& put);
  std::string answer_blob_get(std::uint64_t id, const BlobGet& get);
  std::string answer_presence(std::uint64_t id, const Request& request);
  std::string answer_lookup(std::uint64_t id, const Lookup& lookup);
  std::string answer_update_chunk(std::uint64_t id, const UpdateChunk& chunk);
  std::string answer_park(std::uint64_t id, const Park& park);
  bool in_phase(Phase phase, std::string_view frame);
  void become_ready(std::string user_id, std::string device_id);
  void refuse(std::string_view reason);
  void deliver(Session& to, const Envelope& envelope);

  std::unique_ptr<Socket> socket_;
  Services services_;
  boost::asio::any_io_executor executor_;
  Phase phase_ = Phase::fresh;
  std::string user_id_;
  std::string device_id_;
  std::string nonce_;
  std::optional<ParkRecord> restoring_;  // the box a restore asks for
  std::deque<std::string> outbox_;
  bool writing_ = false;
  bool close_after_flush_ = false;
  std::set<std::string> watched_;  // the presence tokens of the last watch_presence
  std::deque<std::pair<std::uint64_t, Request>> held_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> delayed_;  // due, frame
  bool handling_delayed_ = false;
  bool ended_ = false;
};

}  // namespace lumbrio::testserver
