// One account's device, online through the test server, recording the
// payloads it decrypts: the peers of send tests.
#pragma once

#include "apps/desktop/client/session/conn_status.h"
#include "proto/payload.h"
#include "tests/server/test_server.h"
#include "tests/support/client_fixture.h"

#include <memory>
#include <chrono>
#include <string>
#include <vector>

namespace lumbrio::client::testing {

struct Device {
  Me me;
  std::shared_ptr<Client> client;
  std::shared_ptr<RecordingEvents> events;
  std::shared_ptr<Notebook<proto::Payload>> inbox = std::make_shared<Notebook<proto::Payload>>();
  const std::string& user() const { return me.user_id; }
};

// Registers and opens `profile` in the fixture; with `user`: one more device of that user.
inline std::unique_ptr<Device> online_device(ClientTest& fixture, testserver::TestServer& server,
                                             const std::string& profile, const std::string& user = {}) {
  if (!user.empty()) server.join_next_registration(user);
  auto d = std::make_unique<Device>();
  d->me = fixture.register_at(server, profile);
  fixture.make_handler_ = decrypting_into([inbox = d->inbox](const proto::InEnvelope&, SecretBytes plaintext) {
    if (auto payload = proto::json::from_json<proto::Payload>(plaintext.view())) inbox->add(std::move(*payload));
  });
  d->events = fixture.events_ = std::make_shared<RecordingEvents>();
  d->client = fixture.open(profile);
  EXPECT_TRUE(wait_conn(*d->events, conn_status::ONLINE));
  return d;
}

// Devices online through one running test server, no idle or ping timer in the way.
class DevicesTest : public ClientTest {
 protected:
  DevicesTest() {
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
  }
  // With `user`: one more device of that user.
  Device& device(const std::string& profile, const std::string& user = {}) {
    devices_.push_back(online_device(*this, server_, profile, user));
    return *devices_.back();
  }

  testserver::TestServer server_;
  std::vector<std::unique_ptr<Device>> devices_;
};

}  // namespace lumbrio::client::testing
