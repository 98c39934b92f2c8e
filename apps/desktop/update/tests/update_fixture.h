// What the update tests share: a desktop and a launcher that record what they
// are asked, a release key that signs offers, and an update state over the
// client tests' runtime, manual clock and recorded events.
#pragma once

#include "apps/desktop/update/desktop.h"
#include "apps/desktop/update/update_state.h"
#include "proto/update_meta.h"
#include "tests/server/records.h"
#include "tests/server/test_server.h"
#include "tests/support/client_fixture.h"
#include "tests/support/temp_dir.h"

#include <sodium.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrio::update::testing {

using client::testing::Notebook;

struct Notice {
  std::string title;
  std::string body;
  friend bool operator==(const Notice&, const Notice&) = default;
};

class RecordingDesktop final : public Desktop {
 public:
  void show_notification(std::string_view title, std::string_view body) override {
    notices.add(Notice{std::string(title), std::string(body)});
  }
  std::optional<WindowLook> main_window() override {
    std::lock_guard lock(mutex_);
    return look_;
  }
  void exit_app() override { exits.add(0); }

  void set_look(std::optional<WindowLook> look) {
    std::lock_guard lock(mutex_);
    look_ = look;
  }

  Notebook<Notice> notices;
  Notebook<int> exits;

 private:
  std::mutex mutex_;
  std::optional<WindowLook> look_;
};

struct Start {
  std::filesystem::path program;
  std::vector<std::string> args;
};

class RecordingLauncher final : public Launcher {
 public:
  Result<void> start(const CheckedInstaller& installer, const std::vector<std::string>& args) override {
    starts.add(Start{installer.path, args});
    return {};
  }
  Notebook<Start> starts;
};

// A release key of the test's own.
class ReleaseKey {
 public:
  ReleaseKey();
  std::string public_key() const;
  // The signature over the offer's signed text, as standard base64.
  std::string sign(const proto::UpdateMeta& offer) const;

 private:
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_{};
};

std::vector<std::uint8_t> installer_bytes(std::size_t size);
std::string base64(std::span<const std::uint8_t> bytes);

// The offer's JSON as the server sends it.
std::string offer_json(const proto::UpdateMeta& offer);

class UpdateTest : public client::testing::ClientTest {
 public:
  UpdateTest();

  // A registered profile's client, online at the fixture's server.
  std::shared_ptr<client::Client> online(const std::string& profile);

  // A described and signed release of `file`.
  proto::UpdateMeta offer(const std::string& version, const std::vector<std::uint8_t>& file,
                          const std::string& name = "Setup.exe") const;
  testserver::UpdateOffer served(const proto::UpdateMeta& meta, std::vector<std::uint8_t> file) const {
    return testserver::UpdateOffer{.info_json = offer_json(meta), .file = std::move(file)};
  }
  // A new state, as at the start of a process: "idle", running "0.13.9".
  std::shared_ptr<UpdateState> make_state();
  // The state turned "ready" for an installer written to the download folder.
  void make_ready(UpdateState& state, const std::vector<std::uint8_t>& file);
  // The phases of every "update" event so far.
  std::vector<std::string> phases() const;

  std::shared_ptr<client::testing::RecordingHooks> recording_hooks_ =
      std::make_shared<client::testing::RecordingHooks>();
  testserver::TestServer server_{client::testing::server_options(false)};
  std::size_t sessions_ = 0;
  ReleaseKey key_;
  store::testing::TempDir downloads_;
  std::shared_ptr<RecordingDesktop> desktop_ = std::make_shared<RecordingDesktop>();
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
};

}  // namespace lumbrio::update::testing
