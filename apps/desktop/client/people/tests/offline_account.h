// An opened account with an identity whose server is never reached: enough
// for the logic over its store and identity. Records are written straight
// into its store.
#pragma once

#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "tests/support/client_fixture.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumbrio::client::testing {

// The lines one logger writes while this lives.
class LineCapture {
 public:
  explicit LineCapture(spdlog::logger& logger) : logger_(logger), sink_(std::make_shared<Sink>()) {
    logger_.sinks().push_back(sink_);
  }
  ~LineCapture() {
    auto& sinks = logger_.sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::size_t count(std::string_view text) const {
    std::lock_guard lock(sink_->lines_mutex);
    return static_cast<std::size_t>(std::count_if(sink_->lines.begin(), sink_->lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    }));
  }
  bool holds(std::string_view text) const {
    std::lock_guard lock(sink_->lines_mutex);
    return std::any_of(sink_->lines.begin(), sink_->lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

 private:
  struct Sink final : spdlog::sinks::base_sink<std::mutex> {
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::lock_guard lock(lines_mutex);
      lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
    mutable std::mutex lines_mutex;
    std::vector<std::string> lines;
  };
  spdlog::logger& logger_;
  std::shared_ptr<Sink> sink_;
};

class OfflineAccountTest : public ClientTest {
 protected:
  // Without an identity the account never connects, so no connection event
  // comes between those a test checks.
  explicit OfflineAccountTest(bool with_identity = true)
      : me_(with_identity ? register_offline("a") : Me{}), client_(open("a")) {}

  store::Store& store() { return *client_->store; }
  void save(const store::Contact& contact) { ASSERT_TRUE(store::save_contact(store(), contact)); }
  void save(const store::ChatMessage& message) { ASSERT_TRUE(store::insert_message(store(), message)); }
  const std::string& me() const { return me_.user_id; }

  Me me_;
  std::shared_ptr<Client> client_;
};

}  // namespace lumbrio::client::testing
