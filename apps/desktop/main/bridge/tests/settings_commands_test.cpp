// The settings commands on a real profile: defaults, the reading rules of an
// argument, the ranges and choices of each key and the lock's form, nothing
// stored on a refusal, the lock kept apart from a damaged record, and which
// changes start the privacy-change work (after the answer).
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/main/bridge/tests/shared_table.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {
namespace {

// One row of the table the front end's rules share.
struct SettingsCase {
  // Printed when a row fails, to tell which rule of the table broke.
  std::string proves;
  // Kept as raw JSON and pasted into the command as it stands, so a value of the wrong type or
  // range reaches the command's own reading rules instead of failing while the table is read.
  proto::json::RawJson settings;
  std::optional<std::string> refused;  // the key, "appLock" for the lock
};

}  // namespace
}  // namespace lumbrio::bridge::testing

namespace lumbrio::proto::json {
// A specialization has to stand in the namespace of its template, which is why the test's
// namespaces are closed above and opened again below.
template <>
struct Record<bridge::testing::SettingsCase> {
  using S = bridge::testing::SettingsCase;
  static constexpr std::string_view name = "SettingsCase";
  static constexpr auto fields = std::tuple{
      field("proves", &S::proves),
      field("settings", &S::settings),
      field("refused", &S::refused),
  };
};
}  // namespace lumbrio::proto::json

namespace lumbrio::bridge::testing {
namespace {

struct PrivacyWork {
  std::string profile;
  bool presence;
  std::uint64_t last_answered;  // the newest call the page had its answer to
};

class SettingsCommands : public BridgeTest {
 protected:
  // The recording service has to be in place before start(), which takes the services over. The
  // profile is opened and made active first, so that commands find an account.
  void SetUp() override {
    client_ = open("p1");
    activate(client_);
    Services services;
    // Notes the newest answer the page holds at the moment the work starts, 0 if there is none.
    // Comparing that with the number of the set_settings call shows which came first.
    services.privacy_change = [this](const std::shared_ptr<client::Account>& a, bool presence) {
      const auto answers = page_->answers.entries();
      work_.add(PrivacyWork{a->client->profile, presence, answers.empty() ? 0 : answers.back().call});
    };
    start(command_table(), true, std::move(services));
  }

  // The argument is pasted in as raw JSON, so a test can send duplicate keys or a bare string,
  // which a serializer would not produce. Errors get a prefix to keep them apart from results.
  std::string set(const std::string& settings_json) {
    const Answered a = call("set_settings", "{\"settings\":" + settings_json + "}");
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }
  std::string get() { return call("get_settings").text; }
  // The expected text comes from the store's own defaults, so a new setting does not have to be
  // added to these tests by hand.
  static std::string defaults() { return store::Settings::defaults().serialize().value(); }
  // Builds the full record a read should return: the defaults, changed just where the test says.
  static std::string defaults_with(const std::function<void(store::Settings&)>& change) {
    store::Settings s = store::Settings::defaults();
    change(s);
    return s.serialize().value();
  }
  // Nothing of the record was stored yet.
  bool nothing_stored() { return !store::kv_get_settings(*client_->store).value().has_value(); }

  std::shared_ptr<client::Client> client_;
  client::testing::Notebook<PrivacyWork> work_;
};

// A write replaces the whole record. Keys left out go back to their defaults and do not keep their
// stored values, which is why "dark" is gone after the write that names micGain, outVolume and
// look.
TEST_F(SettingsCommands, ReadsDefaultsThenWhatWasStored) {
  const std::string fresh = get();
  EXPECT_EQ(fresh, defaults());
  // Unset values are written out as null, not left out of the record.
  EXPECT_NE(fresh.find(R"("micId":null,"speakerId":null,"cameraId":null)"), std::string::npos);
  EXPECT_NE(fresh.find(R"("appLock":null)"), std::string::npos);

  EXPECT_EQ(set(fresh), "null") << "the record as read, stored again";
  EXPECT_EQ(set(R"({"theme":"dark","unknown":1})"), "null");
  EXPECT_EQ(get(), defaults_with([](store::Settings& s) { s.theme = "dark"; })) << "unknown key gone";
  EXPECT_EQ(set(R"({"micGain":1,"outVolume":0.35,"look":{"palette":"rose","avatar":30,"density":"custom"}})"), "null");
  EXPECT_EQ(get(), defaults_with([](store::Settings& s) {
              s.out_volume = 0.35f;
              s.look.json = R"({"palette":"rose","avatar":30,"density":"custom"})";
            }));
  // The integer 1 is read as a floating-point number and comes back as 1.0, while 0.35 comes back
  // without the digits that widening a float to a double would add.
  EXPECT_NE(get().find(R"("micGain":1.0,"outVolume":0.35,)"), std::string::npos) << get();
  EXPECT_EQ(set("{}"), "null");
  EXPECT_EQ(get(), defaults()) << "an empty object stores the default record";
  // None of the writes above touched a privacy rule, so none started work.
  EXPECT_TRUE(work_.entries().empty());
}

// Covers duplicate keys at the top and in a nested object, wrong types, and 1e39, which is valid
// JSON but above the largest float, about 3.4e38. A missing argument gets a text of its own,
// without the "error: " that set() adds.
TEST_F(SettingsCommands, RefusedRecordsStoreNothing) {
  const std::string prefix = "error: invalid args `settings` for command `set_settings`: ";
  const std::pair<const char*, std::string> cases[] = {
      {R"({"theme":"a","theme":"b"})", prefix + "duplicate field `theme`"},
      {R"({"privacy":{"photo":{"who":"","who":"nobody"}}})", prefix + "duplicate field `who`"},
      {R"({"theme":5})", prefix + "invalid type: integer `5`, expected a string"},
      {R"("dark")", prefix + "invalid type: string \"dark\", expected struct Settings"},
      {R"({"micGain":1e39})", prefix + "micGain geçerli bir sayı değil"},
  };
  for (const auto& [settings, expected] : cases) EXPECT_EQ(set(settings), expected) << settings;
  EXPECT_EQ(call("set_settings", "{}").text,
            "invalid args `settings` for command `set_settings`: command set_settings missing required key settings");
  // The profile is fresh, so one check at the end covers every refusal above: had a single one
  // stored something, a record would exist now.
  EXPECT_TRUE(nothing_stored());
}

TEST_F(SettingsCommands, EachKeyStaysWithinItsRangeAndChoices) {
  const auto cases = read_shared_table<SettingsCase>(LUMBRIO_SETTINGS_CASES);
  ASSERT_TRUE(cases) << cases.error().text();
  // An empty table would let the loop below pass without checking a thing.
  ASSERT_FALSE(cases->empty());
  // The record of the fresh profile, which is the defaults. It stays the right value to compare
  // with because each pass ends by storing the defaults again.
  const std::string stored_before = get();
  for (const auto& c : *cases) {
    // No refused key means success. The lock has an error text of its own, other keys are named in
    // the general one.
    const std::string expected = !c.refused            ? "null"
                                 : *c.refused == "appLock" ? "error: uygulama kilidi kaydı geçersiz"
                                                           : "error: geçersiz ayar: " + *c.refused;
    EXPECT_EQ(set(c.settings.json), expected) << c.proves;
    if (c.refused) {
      EXPECT_EQ(get(), stored_before) << "nothing stored: " << c.proves;
    }
    // Without this reset a value accepted in one row would still be stored for the next, and a
    // stored value is let through unchecked, so a later row could pass for the wrong reason.
    ASSERT_EQ(set("{}"), "null");
  }
}

// A record stored before the rules (or by an older program) keeps its values
// until they change: another key can still be changed beside them.
TEST_F(SettingsCommands, AValueAlreadyStoredPassesAsItIs) {
  // Written straight into the store, since set_settings would refuse both the theme and the empty
  // lock.
  auto legacy = store::Settings::defaults();
  legacy.theme = "neon";
  legacy.app_lock.json = R"({"hash":"","salt":""})";
  ASSERT_TRUE(store::kv_put(*client_->store, store::kv_keys::SETTINGS, legacy));
  // Theme and lock equal the stored ones and pass unchecked; accent is the one change here, and it
  // is accepted beside them.
  EXPECT_EQ(set(R"({"theme":"neon","accent":"red","appLock":{"hash":"","salt":""}})"), "null");
  // The exception holds for the very value that is stored: "neon2" is judged as new, and so is a
  // lock whose hash went from "" to "x" in the next line.
  EXPECT_EQ(set(R"({"theme":"neon2","appLock":{"hash":"","salt":""}})"), "error: geçersiz ayar: theme");
  EXPECT_EQ(set(R"({"theme":"neon","appLock":{"hash":"x","salt":""}})"), "error: uygulama kilidi kaydı geçersiz");
  // appLock is left out and so reads as null, which takes the lock away.
  EXPECT_EQ(set(R"({"theme":"dark"})"), "null") << "the lock may always be removed";
}

// The lock lives in a row of its own beside the record: a record that no
// longer opens reads as the defaults with that lock, and the next write
// replaces it whole.
TEST_F(SettingsCommands, ADamagedRecordKeepsItsLockAndIsReplacedByTheNextWrite) {
  const std::string lock =
      R"({"hash":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=","salt":"AAECAwQFBgcICQoLDA0ODw==","iter":210000,"minutes":5})";
  // Goes through the command, so the record and the lock's own row are both written.
  ASSERT_EQ(set(R"({"theme":"dark","appLock":)" + lock + "}"), "null");
  const std::string broken = "{\"theme\":";
  // Overwrites the record's row with JSON that breaks off, and leaves the lock's row as it was.
  ASSERT_TRUE(store::kv_put_bytes(*client_->store, store::kv_keys::SETTINGS,
                                  {reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()}));
  const std::string with_lock = defaults_with([&](store::Settings& s) { s.app_lock.json = lock; });
  EXPECT_EQ(get(), with_lock) << "the defaults, the lock kept";
  // The same lock is sent back, and the write is accepted although the old record cannot be read.
  EXPECT_EQ(set(with_lock), "null");
  // Read through the store and not the command, so the fallback to defaults is not what answers
  // here.
  EXPECT_EQ(store::kv_get_settings(*client_->store).value()->app_lock.json, lock) << "the record is whole again";
  EXPECT_EQ(get(), with_lock);
}

// No lock was stored here, unlike in the test above. The damaged record is then reported as an
// error, and a write is refused for the same reason instead of replacing it.
TEST_F(SettingsCommands, UnreadableStoredRecordIsNotOverwritten) {
  const std::string broken = "{\"theme\":";
  ASSERT_TRUE(store::kv_put_bytes(*client_->store, store::kv_keys::SETTINGS,
                                  {reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()}));
  // Taken from the store, so the test does not depend on how the parser words its message.
  const std::string reason = store::kv_get_settings(*client_->store).error().text();
  EXPECT_EQ(call("get_settings").text, reason);
  EXPECT_EQ(set(R"({"theme":"dark"})"), "error: " + reason);
  // The broken bytes are still there exactly as written.
  EXPECT_EQ(store::kv_get_bytes(*client_->store, store::kv_keys::SETTINGS).value()->view(), broken);
}

// Every row is measured against the record the row before it stored, so the rows repeat earlier
// rules to keep them unchanged, and their order matters. Reordering an allow list already counts
// as a change.
TEST_F(SettingsCommands, OnlyRulesContactsSeeStartThePrivacyWork) {
  EXPECT_EQ(set(R"({"privacy":{"about":{"allow":["u1","u2"]}}})"), "null");
  // The first write starts work of its own. Waiting for it here lets the count below begin at a
  // known 1.
  ASSERT_TRUE(work_.wait_count([](const PrivacyWork&) { return true; }));
  const struct {
    const char* what;
    const char* settings;
    std::optional<bool> presence;  // none: no work
  } cases[] = {
      {"the same record", R"({"privacy":{"about":{"allow":["u1","u2"]}}})", std::nullopt},
      {"theme only", R"({"theme":"dark","privacy":{"about":{"allow":["u1","u2"]}}})", std::nullopt},
      {"who of messages", R"({"privacy":{"messages":{"who":"nobody"},"about":{"allow":["u1","u2"]}}})", std::nullopt},
      {"photo to nobody", R"({"privacy":{"photo":{"who":"nobody"},"about":{"allow":["u1","u2"]}}})", false},
      {"reordered allow of about", R"({"privacy":{"photo":{"who":"nobody"},"about":{"allow":["u2","u1"]}}})", false},
      {"one user denied presence",
       R"({"privacy":{"presence":{"deny":["u3"]},"photo":{"who":"nobody"},"about":{"allow":["u2","u1"]}}})", true},
  };
  std::size_t expected_work = 1;
  for (const auto& c : cases) {
    ASSERT_EQ(set(c.settings), "null") << c.what;
    // The number of the set_settings call just made; it has to be taken before get() uses up the
    // next one.
    const std::uint64_t set_call = next_call_ - 1;
    // A later command on the lane answers after this one's work was started.
    get();
    if (c.presence) ++expected_work;
    const auto work = work_.entries();
    // An exact count, so it catches work that should not have started as well as work that is
    // missing.
    ASSERT_EQ(work.size(), expected_work) << c.what;
    if (c.presence) {
      EXPECT_EQ(work.back().presence, *c.presence) << c.what;
      EXPECT_EQ(work.back().profile, "p1");
      // The page already held the answer to this very call when the work began.
      EXPECT_EQ(work.back().last_answered, set_call) << "the work starts after the answer: " << c.what;
    }
  }
}

// The real privacy-change work, seen at the test server.
class PrivacyChangeAtTheServer : public BridgeTest {
 protected:
  // Both clients are online and both have sent their presence watch before the test starts
  // counting, so that traffic does not fall into its numbers. The year-long timers keep idle and
  // ping out of the way.
  void SetUp() override {
    timings_.idle = std::chrono::hours(24 * 365);
    timings_.ping_interval = std::chrono::hours(24 * 365);
    server_.start();
    const client::Me peer = register_at(server_, "peer");
    open("peer");
    register_at(server_, "me");
    client_ = open("me");
    // Waits for two online events, one for each client opened above.
    ASSERT_TRUE(client::testing::wait_conn(*events_, client::conn_status::ONLINE, 2));
    ASSERT_TRUE(server_.wait_until([&] { return server_.received("watch_presence") >= 2; }));
    // Written straight into the store: the peer becomes the contact a changed profile is sent to.
    store::Contact contact;
    contact.user_id = peer.user_id;
    contact.last_ts = 1;
    ASSERT_TRUE(store::save_contact(*client_->store, contact));
    activate(client_);
    start(command_table());
  }
  std::size_t received(const std::string& op) const { return server_.received(op); }
  // Waits for at least n, so it cannot show that there were no more; the test compares exact
  // counts for that.
  bool reaches(const std::string& op, std::size_t n) {
    return server_.wait_until([&] { return server_.received(op) >= n; });
  }

  testserver::TestServer server_;
  std::shared_ptr<client::Client> client_;
};

TEST_F(PrivacyChangeAtTheServer, PresenceRotatesPhotoResendsThemeDoesNothing) {
  // Counts before the first change. Everything below is measured from here, since connecting has
  // already caused traffic.
  const std::size_t tokens = received("set_presence_token");
  const std::size_t sends = received("send");
  // The theme goes first, so a send it caused would make the final count three instead of two.
  ASSERT_EQ(call("set_settings", R"({"settings":{"theme":"dark"}})").text, "null");
  ASSERT_EQ(call("set_settings", R"({"settings":{"theme":"dark","privacy":{"photo":{"who":"nobody"}}}})").text, "null");
  ASSERT_TRUE(reaches("send", sends + 1)) << "a profile to the contact";
  EXPECT_EQ(received("set_presence_token"), tokens) << "neither the theme nor the photo rule rotates";

  ASSERT_EQ(call("set_settings", R"({"settings":{"theme":"dark","privacy":{"photo":{"who":"nobody"},"presence":{"who":"nobody"}}}})").text,
            "null");
  // The presence rule causes both a new token and another profile send, while the photo rule
  // caused just the send.
  ASSERT_TRUE(reaches("set_presence_token", tokens + 1));
  ASSERT_TRUE(reaches("send", sends + 2));
  // Two sends for two privacy changes. The exact count is taken after waiting for the second.
  EXPECT_EQ(received("send"), sends + 2) << "the theme change sent nothing";
}

}  // namespace
}  // namespace lumbrio::bridge::testing
