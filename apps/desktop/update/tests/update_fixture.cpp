/*
 * Sets up what an update check needs without the real service: a fresh signing key, offers signed
 * with it, a started test server and states that hold the key's public half. An offer goes from
 * offer() through offer_json() to the server, and a state from make_state() then checks it against
 * the same key. make_ready() skips that path and puts a state straight into the phase a finished
 * download leaves. phases() reads back from the recorded events which way the states went.
 */
#include "apps/desktop/update/tests/update_fixture.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/store/private_files.h"
#include "proto/update_meta_json.h"

#include <regex>

namespace lumbrio::update::testing {

ReleaseKey::ReleaseKey() {
  // Must come before the key pair is made. A second ReleaseKey gets 1 here, meaning already
  // initialised, so only a negative value is a failure.
  if (sodium_init() < 0) throw std::runtime_error("sodium");
  crypto_sign_keypair(public_.data(), secret_.data());
}

std::string ReleaseKey::public_key() const { return base64(public_); }

std::string ReleaseKey::sign(const proto::UpdateMeta& offer) const {
  // The function check_offer() uses too, so both sides agree on the signed bytes.
  const std::string text = proto::update_signature_text(offer.version, offer.sha256, offer.size);
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       secret_.data());
  return base64(signature);
}

std::vector<std::uint8_t> installer_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The same size gives the same bytes. `i * 7` alone repeats every 256 bytes; the slow second
  // term shifts it, so byte 0 is 0 but byte 256 is 1, and pieces joined at the wrong place show
  // up.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  // The length includes a closing zero, which the encoder writes and pop_back() drops: 32 bytes
  // need 45 characters, and 44 stay.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

std::string offer_json(const proto::UpdateMeta& offer) { return proto::json::to_json(offer); }

UpdateTest::UpdateTest() {
  hooks_ = recording_hooks_;
  // The schedule's hours pass in single steps; the session's own watch on
  // silence must not end the connection meanwhile.
  timings_.idle = std::chrono::hours(100);
  timings_.ping_interval = std::chrono::hours(50);
  server_.start();
}

std::shared_ptr<client::Client> UpdateTest::online(const std::string& profile) {
  register_at(server_, profile);
  auto client = open(profile);
  // The clients share one event log, so each call asks for one more ONLINE than the call before.
  EXPECT_TRUE(client::testing::wait_conn(*events_, client::conn_status::ONLINE, ++sessions_));
  return client;
}

proto::UpdateMeta UpdateTest::offer(const std::string& version, const std::vector<std::uint8_t>& file,
                                    const std::string& name) const {
  proto::UpdateMeta meta{.version = version,
                         .file = name,
                         .size = file.size(),
                         .sha256 = client::media::sha256_hex(file),
                         .signature = {},
                         .notes = "Yenilikler"};
  meta.signature = key_.sign(meta);
  return meta;
}

std::shared_ptr<UpdateState> UpdateTest::make_state() {
  // States made in one test share the key, clock, launcher and folder, so a later one finds what
  // an earlier one downloaded.
  return std::make_shared<UpdateState>(UpdateEnv{
      .app_handle = events_,
      .desktop = desktop_,
      .runtime = runtime().tasks.get_executor(),
      .blocking = runtime().blocking,
      .current = "0.13.9",
      .public_key = key_.public_key(),
      .clock = clock_,
      .launcher = launcher_,
      .download_dir = [dir = downloads_.path()]() -> Result<std::filesystem::path> { return dir; },
  });
}

void UpdateTest::make_ready(UpdateState& state, const std::vector<std::uint8_t>& file) {
  const auto path = downloads_.path() / "Setup.exe";
  ASSERT_TRUE(store::write_private_file(path, file));
  state.change([&](UpdateStatus& s) {
    s.phase = phase::READY;
    s.version = "0.14.0";
    s.size = file.size();
    s.progress = 1.0F;
    s.sha256 = client::media::sha256_hex(file);
    s.installer = path;
  });
}

std::vector<std::string> UpdateTest::phases() const {
  static const std::regex phase_of(R"re("phase":"([a-z]+)")re");
  std::vector<std::string> out;
  for (const auto& e : events_->log.entries()) {
    std::smatch m;
    if (e.name == UPDATE_EVENT && e.payload && std::regex_search(*e.payload, m, phase_of)) out.push_back(m[1]);
  }
  return out;
}

}  // namespace lumbrio::update::testing
