// Bridge tests between real clients of one running loopback server, whose
// devices record the payloads they decrypt; commands go to the account the
// test makes active.
#pragma once

#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {

class DeviceBridgeTest : public BridgeTest {
 protected:
  DeviceBridgeTest() {
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
  }

  // With `user`: one more device of that user.
  client::testing::Device& device(const std::string& profile, const std::string& user = {}) {
    devices_.push_back(client::testing::online_device(*this, server_, profile, user));
    return *devices_.back();
  }

  testserver::TestServer server_;
  std::vector<std::unique_ptr<client::testing::Device>> devices_;
};

}  // namespace lumbrio::bridge::testing
