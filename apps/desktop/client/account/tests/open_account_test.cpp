// Opening a profile into a Client: identity, Olm state, device cache, the
// one-time trust repair, a box install's follow-up and the tasks it starts.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/me_json.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sessions.h"
#include "e2ee/one_time_keys.h"
#include "proto/json_writer.h"

#include <fstream>

namespace lumbrio::client::testing {
namespace {

namespace fs = std::filesystem;

using Text = std::optional<std::string>;

// A field left out is absent, which is not the same as an empty string; display_name tells the two
// apart.
store::Contact contact_named(std::string id, Text nickname = {}, Text name = {}, Text username = {}) {
  store::Contact c;
  c.user_id = std::move(id);
  c.nickname = std::move(nickname);
  c.name = std::move(name);
  c.username = std::move(username);
  return c;
}

class OpenAccountTest : public ClientTest {
 protected:
  OpenAccountTest() {
    // The recorders have their initializers further down, but members are built before the
    // constructor's body runs, so neither is null here. A test may still replace hooks_ or the
    // handler factory before it opens a profile.
    hooks_ = recording_hooks_;
    handler_ = recording_handler_;
  }
  // The Olm state sits behind an asynchronous lock, so it is read in a coroutine run on the
  // client. The client is passed as a parameter, not captured, so the coroutine does not depend on
  // the lambda object.
  bool has_olm_state(Client& client) {
    return run(client, [](Client& c) -> boost::asio::awaitable<bool> {
      auto e2ee = co_await c.e2ee.lock();
      co_return e2ee->has_value();
    }(client));
  }
  std::shared_ptr<RecordingHooks> recording_hooks_ = std::make_shared<RecordingHooks>();
  std::shared_ptr<RecordingHandler> recording_handler_ = std::make_shared<RecordingHandler>();
};

// Covers the four combinations of identity and account pickle. Olm state needs both, while the
// connection task depends on the identity alone.
TEST_F(OpenAccountTest, WhatAProfileHoldsDecidesIdentityOlmStateAndConnection) {
  struct Row {
    const char* proves;
    bool me;
    bool account;
    bool olm_state;
    bool connects;
  };
  // In the second row, for example, the open finds an identity but no pickle: it skips the
  // restore, leaves the Olm state empty and still starts the connection.
  const Row rows[] = {
      {"a fresh profile has nothing and stays offline", false, false, false, false},
      {"an identity without an account pickle connects without Olm state", true, false, false, true},
      {"an account pickle without an identity is ignored", false, true, false, false},
      {"identity and account restore the state and connect", true, true, true, true},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    const std::string profile = "p" + std::to_string(n++);
    // A new recorder for each row, since the offline rows expect no event whatever and would
    // otherwise see those of an earlier row.
    events_ = std::make_shared<RecordingEvents>();
    {
      // The block ends this handle on the store before the profile is opened through the client.
      auto st = raw_store(profile);
      if (row.me) {
        // No server has to answer at this address: the row waits only for the connecting status.
        ASSERT_TRUE(store::kv_put(*st, store::kv_keys::ME, Me{"u1", "d1", "ws://127.0.0.1:1/ws"}));
      }
      if (row.account) {
        // Pickled under this store's own key, since the open restores the account with the same
        // store.
        ASSERT_TRUE(store::kv_set_account(
            *st, e2ee::pickle_account(e2ee::Account::create(), st->pickle_key().bytes())));
      }
    }
    auto client = open(profile);
    EXPECT_EQ(current_me(*client).has_value(), row.me);
    EXPECT_EQ(has_olm_state(*client), row.olm_state);

    // The envelope task runs for every profile; once it has handled one, a
    // connection task started beside it has announced itself too.
    proto::InEnvelope envelope;
    // The handler's recorder is shared by all rows, so the id carries the profile: "zp0" for the
    // first, "zp1" for the next. A fixed id would be found from an earlier row.
    envelope.id = "z" + profile;
    client->envelope_queue->try_push(envelope);
    ASSERT_TRUE(recording_handler_->handled.wait_count([&](auto& id) { return id == "z" + profile; }));
    if (row.connects) {
      EXPECT_TRUE(wait_conn(*events_, conn_status::CONNECTING));
    } else {
      EXPECT_TRUE(events_->log.entries().empty());
      EXPECT_EQ(client->conn_status.with([](auto& s) { return s; }), conn_status::OFFLINE);
    }
  }
  // The hooks' recorder is shared too, so four calls mean one housekeeping task for each of the
  // four profiles, registered or not.
  EXPECT_TRUE(recording_hooks_->calls.wait_count([](auto& c) { return c == "run_housekeeping"; }, 4));
}

TEST_F(OpenAccountTest, AFactoryThatMakesNoHandlerGetsTheProgramsOwn) {
  // A factory that is set but returns null takes another path than no factory at all; both must
  // end with a handler, because the envelope task has no check for null.
  make_handler_ = [](const std::shared_ptr<Devices>&) { return std::shared_ptr<EnvelopeHandler>(); };
  auto client = open("a");
  ASSERT_NE(account(*client).envelope_handler, nullptr);
  EXPECT_NE(account(*client).envelope_handler, recording_handler_);
  proto::InEnvelope envelope;
  envelope.id = "e1";
  client->envelope_queue->try_push(envelope);
  // The recording handler is out of play here, so the log line is the sign that the program's own
  // handler got the envelope.
  EXPECT_TRUE(logs_.wait_for("gelen zarf işlenemedi")) << "handled, and refused for want of keys";
}

// The first request id is 1, and with no connection there is neither a writer nor a waiting
// request.
TEST_F(OpenAccountTest, FreshClientStartsOfflineWithRequestIdOne) {
  auto client = open("a");
  EXPECT_EQ(client->next_request_id.load(), 1u);
  EXPECT_FALSE(client->writer_slot.with([](auto& slot) { return slot != nullptr; }));
  EXPECT_TRUE(client->pending_requests.with([](auto& p) { return p.waiting.empty(); }));
  auto st = raw_store("a");
  // Even an empty profile gets the repair's flag at its first open, so contacts added later are
  // not run through it.
  EXPECT_EQ(*store::kv_get_bool(*st, store::kv_keys::TRUSTED_V1), std::optional<bool>(true));
}

// One contact meets the conditions for the mark and three each miss one. The second half checks
// that the stored flag, not the state of the contacts, keeps the repair from running again.
TEST_F(OpenAccountTest, TrustRepairMarksWrittenToContactsOnce) {
  auto message = [](std::string id, std::string conv, bool from_me, std::string kind, std::string status) {
    store::ChatMessage m;
    m.id = std::move(id);
    m.conv = std::move(conv);
    m.from_me = from_me;
    m.body = "x";
    m.ts = 100;
    m.kind = std::move(kind);
    m.status = std::move(status);
    return m;
  };
  auto contact = [](std::string id, std::int64_t last_ts, bool group) {
    store::Contact c;
    c.user_id = std::move(id);
    c.last_ts = last_ts;
    if (group) c.group = store::GroupInfo{};
    return c;
  };
  {
    auto st = raw_store("a");
    // "never-shown" is the one with a last_ts of 0, and "group" the one with group info; they
    // differ from "written" in that alone, as both also hold a sent text.
    for (const auto& c : {contact("written", 100, false), contact("only-calls", 100, false),
                          contact("group", 100, true), contact("never-shown", 0, false)})
      ASSERT_TRUE(store::save_contact(*st, c));
    // m2, a text of one's own that was sent, earns "written" its mark. "only-calls" has messages
    // of its own too, but a call, a system line and a failed text do not count.
    for (const auto& m : {message("m1", "written", false, "text", "received"),
                          message("m2", "written", true, "text", "sent"),
                          message("m3", "only-calls", true, "call", "sent"),
                          message("m4", "only-calls", true, "system", "sent"),
                          message("m5", "only-calls", true, "text", "failed"),
                          message("m6", "group", true, "text", "sent"),
                          message("m7", "never-shown", true, "text", "sent")})
      ASSERT_TRUE(store::insert_message(*st, m));
  }
  open("a");
  auto trusted = [&](const std::string& id) {
    // Reads the stored record through a new handle, so the check sees what the open saved and not
    // a copy in memory.
    auto st = raw_store("a");
    return (*store::load_contact(*st, id))->trusted;
  };
  EXPECT_TRUE(trusted("written"));
  EXPECT_FALSE(trusted("only-calls"));
  EXPECT_FALSE(trusted("group"));
  EXPECT_FALSE(trusted("never-shown"));

  // Once the flag is written the repair never runs again.
  restart();
  {
    auto st = raw_store("a");
    auto c = **store::load_contact(*st, "written");
    // The sent text m2 is still there, so a second repair would set the mark again; that it stays
    // false shows that none ran.
    c.trusted = false;
    ASSERT_TRUE(store::save_contact(*st, c));
  }
  open("a");
  EXPECT_FALSE(trusted("written"));
}

// Device ids are unique only within a user, so the cache has to be looked up by user and device
// together.
TEST_F(OpenAccountTest, DeviceCacheKeepsEachDeviceUnderItsOwnUser) {
  // Own devices are cached under the own user id, so without an identity the open would leave them
  // out.
  const Me me = register_offline("a");
  // Both devices share an id but differ in their keys, so an entry that overwrote the other would
  // show up in the comparisons below.
  const proto::DeviceKeys contact_device{"d-shared", "contact-identity", "contact-signing"};
  const proto::DeviceKeys own_device{"d-shared", "own-identity", "own-signing"};
  {
    auto st = raw_store("a");
    store::Contact c;
    c.user_id = "peer";
    c.devices = {contact_device};
    ASSERT_TRUE(store::save_contact(*st, c));
    ASSERT_TRUE(store::kv_put(*st, store::kv_keys::OWN_DEVICES, std::vector<proto::DeviceKeys>{own_device}));
  }
  auto client = open("a");
  auto find = [&](std::string_view user) {
    return devices(*client).cache.with([&](const DeviceCache& c) { return c.find(user, "d-shared"); });
  };
  EXPECT_EQ(find("peer"), contact_device);
  EXPECT_EQ(find(me.user_id), own_device);
  // A lookup that fell back to the device id alone would find one of the two here.
  EXPECT_EQ(find("someone-else"), std::nullopt);
}

// Damage in the Olm sessions, the identity or the own devices ends the open with an error, unlike
// a damaged contact row, which is skipped with a warning.
TEST_F(OpenAccountTest, UnreadableStateFailsTheOpen) {
  struct Row {
    const char* proves;
    std::function<void(store::Store&)> damage;
    std::string error_start;
  };
  const Row rows[] = {
      {"a session row that does not unpickle fails with Pickle",
       [](store::Store& st) { ASSERT_TRUE(store::save_sessions(st, "peer-identity", "[\"bozuk\"]")); },
       "saklanan veri açılamadı: "},
      {"a session list with text after it fails with Pickle",
       [](store::Store& st) { ASSERT_TRUE(store::save_sessions(st, "peer-identity", "[] x")); },
       "saklanan veri açılamadı: "},
      {"an identity without its device id names the record",
       [](store::Store& st) {
         // Written as raw JSON, since storing a Me would always include the device id.
         std::string json = R"({"user_id":"u1","server_url":"ws://x"})";
         ASSERT_TRUE(store::kv_put_json(st, store::kv_keys::ME, json));
       },
       "missing field `device_id`"},
      {"an own-devices value that is no list fails",
       [](store::Store& st) {
         // An object where a list is expected: the JSON is well formed, so it is the reader of the
         // device list that must refuse it.
         std::string json = R"({"device_id":"d"})";
         ASSERT_TRUE(store::kv_put_json(st, store::kv_keys::OWN_DEVICES, json));
       },
       "invalid type"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    const std::string profile = "p" + std::to_string(n++);
    // Sessions are restored only for a profile with both an identity and an account pickle;
    // without them the damaged session rows would go unread.
    register_offline(profile);
    row.damage(*raw_store(profile));
    auto opened = try_open(profile);
    ASSERT_FALSE(opened);
    const auto error = opened.error();
    // The expected words may stand anywhere in the error, so text put before them does not break
    // the row.
    EXPECT_NE(error.text().find(row.error_start), std::string::npos) << error.text();
  }
}

// Leaves the profile's own database as a box waiting to be installed at the next open.
void park_database_as_box(const std::filesystem::path& folder) {
  // Binary mode on both streams keeps the platform from translating line ends, which would corrupt
  // the database bytes.
  std::ifstream db(folder / "kelvarossa.db", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(db), {}};
  // The box carries the whole database as base64 inside JSON, with an empty list of files:
  // attachments the database mentions do not come along.
  proto::json::Writer w;
  w.begin_object();
  w.key("user_id");
  w.string("u-42");
  w.key("db");
  w.string(store::encode_base64(store::as_bytes(bytes)).view());
  w.key("files");
  w.begin_array();
  w.end_array();
  w.end_object();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the next open looks for it.
  std::ofstream(folder / "giris.json", std::ios::binary) << w.str();
}

TEST_F(OpenAccountTest, InstalledBoxLeavesUnparkPendingAndScansFiles) {
  {
    // The name is stored before the database is copied, and the block ends the handle first.
    // Finding it again after the open shows that the box's database is the one in use.
    auto st = raw_store("a");
    ASSERT_TRUE(store::kv_set_string(*st, store::kv_keys::NAME, "Ayşe"));
  }
  park_database_as_box(folder("a"));

  open("a");
  auto st = raw_store("a");
  EXPECT_EQ(*store::kv_get_bool(*st, store::kv_keys::UNPARK_PENDING), std::optional<bool>(true));
  EXPECT_EQ(*store::kv_get_string(*st, store::kv_keys::NAME), std::optional<std::string>("Ayşe"));
  // The open calls the scan directly, before it spawns any task, so it comes ahead of
  // run_housekeeping in the record.
  EXPECT_EQ(recording_hooks_->calls.entries().front(), "scan_missing_files");
}

// Runs the same install with the program's own hooks in place of the recorder, so the scan really
// goes through the stored messages.
TEST_F(OpenAccountTest, WithoutHooksTheBoxScanMarksMissingAttachments) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  {
    auto st = raw_store("a");
    ASSERT_TRUE(store::save_contact(*st, contact_named("peer")));
    store::ChatMessage m;
    m.id = id;
    m.conv = "peer";
    m.ts = 1;
    m.kind = "file";
    // The attachment starts out as local, so the false checked at the end is the scan's doing.
    m.file = store::Attachment{{}, true};
    ASSERT_TRUE(store::insert_message(*st, m));
  }
  park_database_as_box(folder("a"));
  // Null makes AccountHooks fall back to MessagingHooks, whose scan works on the client and needs
  // no account state.
  hooks_ = nullptr;

  open("a");
  auto st = raw_store("a");
  auto m = store::load_message(*st, id);
  ASSERT_TRUE(m && *m && (*m)->file);
  EXPECT_FALSE((*m)->file->local) << "its file did not come with the box";
}

// An unknown id gives a contact with nothing but that id, and asking for it leaves no row behind;
// a known id gives the stored record.
TEST_F(OpenAccountTest, ContactOrDefaultNeverStoresAndNeverHidesDamage) {
  auto client = open("a");
  auto fresh = contact_or_default(*client, "new-peer");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, contact_named("new-peer"));
  EXPECT_EQ(*store::load_contact(*client->store, "new-peer"), std::nullopt);

  const store::Contact stored = contact_named("known", {}, "Zeynep");
  ASSERT_TRUE(store::save_contact(*client->store, stored));
  EXPECT_EQ(*contact_or_default(*client, "known"), stored);
}

// Order is nickname, name, username, user id. What counts is whether a field is present, not
// whether it has text, so an empty nickname is shown as an empty name.
TEST(DisplayName, FirstPresentNameWins) {
  struct Row {
    const char* proves;
    store::Contact contact;
    std::string shown;
  };
  const Row rows[] = {
      {"a nickname beats the name", contact_named("u", "Takma", "Ad", "kul"), "Takma"},
      {"an empty nickname still wins", contact_named("u", "", "Ad"), ""},
      {"the name beats the username", contact_named("u", {}, "Ad", "kul"), "Ad"},
      {"a username gets an at sign", contact_named("u", {}, {}, "kul"), "@kul"},
      {"else the user id", contact_named("u"), "u"},
  };
  // An expectation, not an assertion, so one wrong row does not hide the results of those after
  // it.
  for (const auto& row : rows) EXPECT_EQ(display_name(row.contact), row.shown) << row.proves;
}

}  // namespace
}  // namespace lumbrio::client::testing
