// The outbox flush end to end through the loopback server: rows written into
// the sender's store, peers that record what they decrypt.
#include "apps/desktop/client/messaging/outbox.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/messaging/messaging_log.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/store/disk_full.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/sqlite.h"
#include "proto/payload.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace lumbrio::client::testing::outbox_test {
namespace {

namespace pl = proto::payload;

// The time that texts and messages built by these helpers start with. It lies one second after the
// epoch, so a stored `ts` greater than T0 after a flush shows that the pass replaced the queued
// time.
constexpr std::int64_t T0 = 1'000;

pl::Text text(const std::string& id, const std::string& to, const std::string& body) {
  pl::Text t;
  t.id = id;
  t.to = to;
  t.body = body;
  t.ts = T0;
  return t;
}

// The body is the id, so what a peer decrypts can be compared with message ids directly. `status`
// is a parameter for the resumed row, whose message was already "sent" before the pass.
store::ChatMessage message(const std::string& id, const std::string& conv, const std::string& status = "sending") {
  store::ChatMessage m;
  m.id = id;
  m.conv = conv;
  m.from_me = true;
  m.body = id;
  m.ts = T0;
  m.status = status;
  return m;
}

// Tests write messages and rows straight into the sender's store and then run a pass, so each
// starts from a row state it chose itself, such as a recipient list that is empty or names only
// the user.
class OutboxTest : public DevicesTest {
 protected:
  static store::Store& store(Device& d) { return *d.client->store; }
  // An ASSERT in a void helper returns from the helper only: the failure is recorded and the
  // calling test goes on.
  void save(Device& on, const store::ChatMessage& m) { ASSERT_TRUE(store::insert_message(store(on), m)); }
  // `m` as a file message waiting for its upload: three bytes on disk, its
  // id the only pending upload; gives the file's path.
  std::filesystem::path save_pending_file(Device& on, store::ChatMessage m) {
    // `m` is the helper's own copy, so the caller's message stays without the file fields set
    // here.
    m.kind = "file";
    m.file.emplace();
    m.file->local = true;
    m.file->r.name = "a.jpg";
    m.file->r.size = 3;
    save(on, m);
    const auto path = *media::attachment_file_path(on.client->profile_dir, m.id);
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the three bytes, matching
    // `size` above, are on disk before any upload starts.
    std::ofstream(path, std::ios::binary) << "abc";
    EXPECT_TRUE(store::kv_set_pending_uploads(store(on), std::vector<std::string>{m.id}));
    return path;
  }
  // Writes the row alone. Votes and packs are queued this way: they have no stored message whose
  // status could change.
  void queue(Device& on, const std::string& id, const store::OutboxItem& item) {
    ASSERT_TRUE(store::outbox_insert(store(on), id, item));
  }
  // A text message and its row.
  void queue_text(Device& on, const std::string& id, const std::string& conv,
                  std::optional<std::vector<std::string>> recipients = std::nullopt) {
    // The message comes first and the row names it in its third field; that id is how a pass finds
    // the message whose status and time it updates. Without `recipients` the row is a one-to-one
    // send.
    save(on, message(id, conv));
    queue(on, id, {conv, text(id, conv, id), id, std::move(recipients)});
  }
  // `peer` has the current profile, so the sends a test counts are its own.
  void profile_known(Device& on, const Device& peer) {
    // A profile still owed would go out ahead of the text and shift the count that `cut_at_send`
    // works with.
    store::Contact c;
    c.user_id = peer.user();
    c.profile_sent = true;
    ASSERT_TRUE(store::save_contact(store(on), c));
  }
  // The user on two devices (a1, a2) and two peers whose profile a1 has sent.
  struct Group {
    Device& a1;
    Device& a2;
    Device& b;
    Device& c;
  };
  // The references stay valid while more devices are added: the fixture's vector holds pointers,
  // so its growth moves no Device.
  Group group_of_three() {
    Device& a1 = device("a1");
    Device& a2 = device("a2", a1.user());
    Device& b = device("b");
    Device& c = device("c");
    profile_known(a1, b);
    profile_known(a1, c);
    return {a1, a2, b, c};
  }
  // After its connection was cut: the back-off's first second passes and it is back.
  void reconnect(Device& d) {
    // The back-off must be asleep before the clock moves; a sleep that began after the advance
    // would still have its whole second ahead of it.
    ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
    clock_->advance(timings_.backoff_first);
    // The 2 asks for the second ONLINE. The first was recorded when the device opened and would
    // end the wait at once.
    ASSERT_TRUE(wait_conn(*d.events, conn_status::ONLINE, 2));
  }
  // Runs one pass to its end, so the sender's store can be checked right after it. Peers decrypt
  // in their own time, which is why their side is checked through `got`.
  void flush(Device& on) { run(*on.client, on.client->hooks->flush_outbox(*on.client)); }

  // One string per row in load order: the id, then the recipients still to be served, each after a
  // space. "m1 u-b u-c" is a row with two left; a one-to-one row, or one with an empty list, gives
  // the id alone.
  std::vector<std::string> rows(Device& on) {
    std::vector<std::string> out;
    auto loaded = store::outbox_load(store(on));
    EXPECT_TRUE(loaded);
    for (const auto& [id, item] : loaded->items) {
      std::string row = id;
      if (item.recipients)
        for (const auto& r : *item.recipients) row += " " + r;
      out.push_back(row);
    }
    return out;
  }
  store::ChatMessage stored(Device& on, const std::string& id) {
    auto m = store::load_message(store(on), id);
    EXPECT_TRUE(m && *m);
    // A missing message has failed the test by now; the empty one returned lets the caller's
    // checks go on without reading through an empty optional.
    return m && *m ? **m : store::ChatMessage{};
  }
  // The bodies of the texts the device decrypted, in arrival order.
  static std::vector<std::string> texts(const Device& d) {
    std::vector<std::string> out;
    for (const auto& p : d.inbox->entries())
      if (const auto* t = std::get_if<pl::Text>(&p)) out.push_back(t->body);
    return out;
  }
  // Waits for the text and gives false if it does not come in time. Tests use it on the text
  // queued last: once that is there, the ones sent before it are too, and the whole inbox can be
  // compared.
  static bool got(const Device& d, const std::string& body) {
    return d.inbox->wait_count([&](const proto::Payload& p) {
      const auto* t = std::get_if<pl::Text>(&p);
      return t && t->body == body;
    });
  }
  std::size_t log_count(std::string_view text) const { return lines_.count(text); }
  std::vector<Event> status_events(const Device& d) const {
    std::vector<Event> out;
    for (const auto& e : d.events->log.entries())
      if (e.name == "status") out.push_back(e);
    return out;
  }

  // Made before a test body opens its first device, so `log_count` covers every pass of the test,
  // those run on connect included.
  LineCapture lines_{messaging::log()};
};

TEST_F(OutboxTest, OneToOneTextIsSentWithTheServersTimeAndCopiedToOwnDevicesButNotAVoteOrPack) {
  Device& a1 = device("a1");
  Device& a2 = device("a2", a1.user());
  Device& b = device("b");
  queue_text(a1, "m1", b.user());
  // The vote and the pack stand between two texts, so the arrival of "last" shows that both were
  // passed. Their rows carry no message id.
  pl::Vote vote;
  vote.to = b.user();
  vote.id = "m1";
  vote.choices = {0};
  queue(a1, "v", {b.user(), vote, std::nullopt, std::nullopt});
  pl::Pack pack;
  pack.id = "p";
  pack.to = b.user();
  queue(a1, "p", {b.user(), pack, std::nullopt, std::nullopt});
  queue_text(a1, "last", b.user());
  flush(a1);

  EXPECT_TRUE(rows(a1).empty());
  const auto m = stored(a1, "m1");
  EXPECT_EQ(m.status, "sent");
  EXPECT_GT(m.ts, T0) << "the server's time";
  const auto events = status_events(a1);
  // Two events for four rows: "m1" and "last" have a message behind them, the vote and the pack do
  // not.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, R"({"id":"m1","conv":")" + b.user() + R"(","status":"sent","ts":)" +
                                   std::to_string(m.ts) + "}");

  ASSERT_TRUE(got(b, "last"));
  // The four are "m1", the vote, the pack and "last". The count is final because "last" was waited
  // for first.
  EXPECT_EQ(b.inbox->entries().size(), 4u);
  ASSERT_TRUE(got(a2, "last"));
  EXPECT_EQ(texts(a2), (std::vector<std::string>{"m1", "last"}));
  EXPECT_EQ(a2.inbox->entries().size(), 2u) << "no vote or pack copy";
}

// Once per state of the peer's record: the first text to an untrusted peer
// makes them trusted, which the privacy rules treat apart, so it goes again.
TEST_F(OutboxTest, TheProfileGoesFirstOnce) {
  const struct {
    bool trusted;
    std::vector<std::string> arrived;
  } rows[] = {
      {true, {"profile", "m1", "m2", "m3"}},
      {false, {"profile", "m1", "profile", "m2", "m3"}},
  };
  for (const auto& row : rows) {
    // Each case gets its own pair of devices, as the first case leaves its peer with the profile
    // already sent.
    const std::string tag = row.trusted ? "t" : "u";
    Device& a = device("a" + tag);
    Device& b = device("b" + tag);
    store::Contact contact;
    contact.user_id = b.user();
    contact.last_ts = T0;  // a conversation: the profile may carry the presence token
    contact.trusted = row.trusted;
    ASSERT_TRUE(store::save_contact(store(a), contact));
    queue_text(a, "m1", b.user());
    queue_text(a, "m2", b.user());
    // "m1" and "m2" share a pass and "m3" has its own, so the profile must be remembered both
    // within a pass and between passes. For the untrusted peer, "m1" changes the trust, the
    // profile goes again before "m2", and "m3" finds nothing owed.
    flush(a);
    queue_text(a, "m3", b.user());
    flush(a);

    ASSERT_TRUE(got(b, "m3"));
    std::vector<std::string> arrived;
    for (const auto& p : b.inbox->entries()) {
      if (std::holds_alternative<pl::Profile>(p))
        arrived.push_back("profile");
      else if (const auto* t = std::get_if<pl::Text>(&p))
        arrived.push_back(t->body);
    }
    EXPECT_EQ(arrived, row.arrived) << "trusted " << row.trusted;
  }
}

TEST_F(OutboxTest, GroupRowServesTheOthersThenTheOwnDevices) {
  auto [a1, a2, b, c] = group_of_three();
  const std::string g = "g_group";
  // The third send goes to the own devices: cut there, only the own id is left.
  server_.cut_at_send(3);
  // The own id stands in the middle of the list on purpose: the cut at the third send still leaves
  // just that id, so the order of serving does not follow the list here.
  queue_text(a1, "m1", g, std::vector<std::string>{b.user(), a1.user(), c.user()});
  flush(a1);
  EXPECT_EQ(rows(a1), (std::vector<std::string>{"m1 " + a1.user()}));
  EXPECT_TRUE(got(b, "m1"));
  EXPECT_TRUE(got(c, "m1"));
  // The message counts as sent once other members have it; the copy for the own devices is still
  // open at this point.
  EXPECT_EQ(stored(a1, "m1").status, "sent");

  reconnect(a1);  // the on-connect flush ends the row
  EXPECT_TRUE(got(a2, "m1"));
  EXPECT_TRUE(eventually([&] { return rows(a1).empty(); }));
  // The second pass served only what the row still listed, so the members reached before the cut
  // have a single copy.
  EXPECT_TRUE(texts(b) == std::vector<std::string>{"m1"} && texts(c) == std::vector<std::string>{"m1"});
}

TEST_F(OutboxTest, ACutAfterOneMemberKeepsTheRestAndTheNextPassCompletes) {
  auto [a1, a2, b, c] = group_of_three();
  const std::string g = "g_group";
  // The first send reaches B and the second, to C, is cut. The row must then hold C and the own
  // id, in that order: a served member leaves the list at once, not when the pass ends.
  server_.cut_at_send(2);
  queue_text(a1, "m1", g, std::vector<std::string>{b.user(), c.user(), a1.user()});
  flush(a1);
  EXPECT_EQ(rows(a1), (std::vector<std::string>{"m1 " + c.user() + " " + a1.user()}));
  const auto after_b = stored(a1, "m1");
  EXPECT_EQ(after_b.status, "sent") << "B has it";
  EXPECT_GT(after_b.ts, T0);
  EXPECT_TRUE(got(b, "m1"));

  reconnect(a1);
  EXPECT_TRUE(got(c, "m1"));
  EXPECT_TRUE(got(a2, "m1"));
  EXPECT_TRUE(eventually([&] { return rows(a1).empty(); }));
  EXPECT_EQ(stored(a1, "m1").status, "sent");
  EXPECT_EQ(texts(b), std::vector<std::string>{"m1"}) << "B is not served twice";
}

TEST_F(OutboxTest, GroupOutcomes) {
  Device& a1 = device("a1");
  Device& a2 = device("a2", a1.user());
  // An id that no device registered, so a send to it finds nobody to reach.
  const std::string nobody = "u-nobody";
  // In each case the row is gone afterwards; only the message's status differs. An unreachable
  // member fails the message only if nobody else had it before: "sending" becomes "failed", "sent"
  // stays. Reaching the own devices does not turn the third case into a success.
  const struct {
    const char* what;
    std::string status;  // before
    std::vector<std::string> recipients;
    std::string after;
  } cases[] = {
      {"only the own id: sent to the other devices", "sending", {a1.user()}, "sent"},
      {"an empty list: sent at once", "sending", {}, "sent"},
      {"nobody reached", "sending", {nobody, a1.user()}, "failed"},
      {"a resumed row whose message reached someone before stays sent", "sent", {nobody, a1.user()}, "sent"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "m" + std::to_string(n++);
    save(a1, message(id, "g_group", c.status));
    queue(a1, id, {"g_group", text(id, "g_group", id), id, c.recipients});
    flush(a1);
    EXPECT_TRUE(rows(a1).empty()) << c.what;
    EXPECT_EQ(stored(a1, id).status, c.after) << c.what;
  }
  EXPECT_TRUE(got(a2, "m0"));
  // The line counts add up over all cases: the two lists that name the unreachable member give one
  // line each.
  EXPECT_EQ(log_count("grup üyesine gönderilemedi: "), 2u);
}

TEST_F(OutboxTest, OneToOneOutcomesWithoutNetworkOrReach) {
  Device& a1 = device("a1");
  Device& b = device("b");
  // Opening the devices may already have caused sends, so the check below compares with this count
  // and not with zero.
  const std::size_t sends = server_.received("send");
  queue_text(a1, "self", a1.user());
  flush(a1);
  EXPECT_EQ(stored(a1, "self").status, "sent");
  EXPECT_EQ(server_.received("send"), sends) << "the chat with oneself has no traffic";

  queue_text(a1, "lost", "u-nobody");
  flush(a1);
  // Having no reachable device is a final outcome, unlike a cut connection: the row is dropped and
  // the message fails.
  EXPECT_TRUE(rows(a1).empty()) << "not tried again";
  EXPECT_EQ(stored(a1, "lost").status, "failed");
  EXPECT_EQ(log_count("gönderilemedi: alıcının erişilebilir cihazı yok"), 1u);

  // Two passes started together send each row once.
  queue_text(a1, "x", b.user());
  queue_text(a1, "y", b.user());
  // Both passes are started before either is waited for, so they can meet over the same two rows.
  auto first = start(*a1.client, a1.client->hooks->flush_outbox(*a1.client));
  auto second = start(*a1.client, a1.client->hooks->flush_outbox(*a1.client));
  first.get();
  second.get();
  // "z" marks the end: a second copy of "x" or "y" from the overlapping passes would have arrived
  // before it and would show in the list.
  queue_text(a1, "z", b.user());
  flush(a1);
  ASSERT_TRUE(got(b, "z"));
  EXPECT_EQ(texts(b), (std::vector<std::string>{"x", "y", "z"}));
}

// A pass that cannot record its outcome for want of room keeps every row and
// tries again on a timer, so the texts leave once there is room, without a
// reconnect. Recording a sent row needs room here (a trigger fills a capped
// database), as it does when the disk itself is full.
TEST_F(OutboxTest, RowsThatMeetAFullDiskGoOutOnceThereIsRoom) {
  constexpr int COUNT = 5;
  Device& a = device("a");
  Device& b = device("b");
  profile_known(a, b);
  std::vector<std::string> ids;
  for (int i = 0; i < COUNT; ++i) {
    ids.push_back(fmt::format("full{}", i));
    queue_text(a, ids.back(), b.user());
  }
  {
    auto locked = store(a).lock();
    // Before a row can be deleted, the trigger must store 262144 bytes, so removing a served row
    // needs new pages while sending and reading do not. Being TEMP, it exists only on this
    // connection.
    auto made = locked.conn().exec("CREATE TABLE filler (x BLOB);"
                                   "CREATE TEMP TRIGGER needs_room BEFORE DELETE ON main.outbox"
                                   " BEGIN INSERT INTO filler VALUES (zeroblob(262144)); END;");
    ASSERT_TRUE(made) << made.error().text();
    // The page count is read after the filler table was made and then becomes the maximum, so the
    // database cannot grow by a single page.
    auto count = store::sqlite::Statement::prepare(locked.conn(), "PRAGMA page_count");
    ASSERT_TRUE(count && *count->step());
    ASSERT_TRUE(locked.conn().exec(fmt::format("PRAGMA max_page_count = {}", *count->column_int64(0)).c_str()));
  }
  // Counts the connection events so far. The same number at the end proves that the timer, and not
  // a reconnect, started the pass that succeeded.
  const auto connections = [&] {
    const auto all = a.events->log.entries();
    return std::count_if(all.begin(), all.end(), [](const Event& e) { return e.name == "conn"; });
  };
  const auto connected = connections();

  flush(a);
  EXPECT_EQ(rows(a), ids) << "every row is kept";
  // The status stays "sending" along with the row: no message may say "sent" while its row is
  // still waiting.
  for (const auto& id : ids) EXPECT_EQ(stored(a, id).status, "sending") << id;
  // The retry timer must be asleep before the room comes back and the clock moves, or the advance
  // would not reach it.
  ASSERT_TRUE(wait_sleeping(*clock_, store::DISK_FULL_RETRY));

  // Lifting the cap starts nothing by itself; the next pass comes from the timer when the clock is
  // advanced.
  ASSERT_TRUE(store(a).lock().conn().exec("PRAGMA max_page_count = 1073741823"));
  clock_->advance(store::DISK_FULL_RETRY);
  ASSERT_TRUE(eventually([&] { return rows(a).empty(); }));
  for (const auto& id : ids) {
    EXPECT_EQ(stored(a, id).status, "sent") << id;
    EXPECT_TRUE(got(b, id)) << id;
  }
  EXPECT_EQ(connections(), connected) << "no reconnect was needed";
}

TEST_F(OutboxTest, AnUnreadableRowBlocksNothingElseAndFailsItsMessage) {
  Device& a1 = device("a1");
  Device& b = device("b");
  queue_text(a1, "bad", b.user());
  queue_text(a1, "good", b.user());
  {
    auto locked = store(a1).lock();
    // Forty zero bytes cannot be read as an item, but the id column is intact, which is what lets
    // the pass name the row in the log and fail its message.
    ASSERT_TRUE(store::sqlite::run(locked.conn(), "UPDATE outbox SET data = zeroblob(40) WHERE id = 'bad'"));
  }
  flush(a1);
  ASSERT_TRUE(got(b, "good"));
  EXPECT_EQ(stored(a1, "good").status, "sent");
  EXPECT_EQ(stored(a1, "bad").status, "failed");
  // The damaged row is still in the table, so this pass meets it again; the count below shows that
  // it adds no second log line.
  flush(a1);
  EXPECT_EQ(log_count("giden kutusu okunamadı: bad"), 1u) << "told once per run";

  // A retry queues the message afresh over the damaged row.
  ASSERT_TRUE(store::outbox_insert(store(a1), "bad", {b.user(), text("bad", b.user(), "bad"), "bad", std::nullopt}));
  flush(a1);
  EXPECT_TRUE(got(b, "bad"));
  EXPECT_TRUE(rows(a1).empty());
}

TEST_F(OutboxTest, FinishSendUploadsOnceAndQueuesTheFile) {
  Device& a1 = device("a1");
  Device& b = device("b");
  const std::string id = "0123456789abcdef0123456789abcdef";
  auto m = message(id, b.user());
  m.body = "";
  m.once = true;
  // 500 ms after the message's own time. The payload carries whole seconds, rounded up, so this
  // arrives as a `ttl` of 1 and not 0, as checked below.
  m.expires_at = T0 + 500;
  const auto path = save_pending_file(a1, m);

  // Two finishes of the same file overlap, yet the server may see only one upload.
  auto first = start(*a1.client, a1.client->hooks->finish_send(*a1.client, id));
  auto second = start(*a1.client, a1.client->hooks->finish_send(*a1.client, id));
  first.get();
  second.get();
  EXPECT_EQ(server_.received("blob_put"), 1u);

  // No flush is called here: finishing the send must queue the row and get it sent on its own.
  ASSERT_TRUE(b.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<pl::File>(p); }));
  const auto file = std::get<pl::File>(b.inbox->entries().at(0));
  EXPECT_EQ(file.ttl, 1u);
  EXPECT_TRUE(file.once);
  // The message's empty body travels as no caption at all, not as an empty one.
  EXPECT_FALSE(file.caption);
  EXPECT_FALSE(file.file.blob.empty());

  const auto after = stored(a1, id);
  EXPECT_EQ(after.status, "sent");
  // The blob the upload gave is written back to the stored message, so the sender's record and the
  // payload name the same one.
  EXPECT_EQ(after.file->r.blob, file.file.blob);
  EXPECT_FALSE(after.file->local);
  EXPECT_FALSE(std::filesystem::exists(path)) << "a view-once file keeps no local copy";
  EXPECT_EQ(**store::kv_get_pending_uploads(store(a1)), std::vector<std::string>{});
  EXPECT_TRUE(a1.events->log.wait_count([](const Event& e) { return e.name == "msgupdate"; }));
}

// A delete while the upload runs: the message as stored after the upload
// decides, so nothing of a deleted file goes out.
TEST_F(OutboxTest, AFileDeletedWhileItUploadsIsNotSent) {
  Device& a1 = device("a1");
  Device& b = device("b");
  // The two ways a message can change under an upload: its record stays, marked as deleted and
  // without its file, or the record is gone. Finishing must cope with both.
  const struct {
    const char* what;
    std::function<void(store::Store&, const std::string&)> remove;
  } cases[] = {
      {"deleted for everyone",
       [](store::Store& st, const std::string& id) {
         auto m = **store::load_message(st, id);
         m.deleted = true;
         m.body.clear();
         m.file.reset();
         ASSERT_TRUE(store::update_message(st, m));
       }},
      {"deleted for me", [](store::Store& st, const std::string& id) { ASSERT_TRUE(store::delete_message(st, id)); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives ids of 32 hex digits, "00…01" and "00…02", in the shape that message ids have.
    const std::string id = fmt::format("{:032x}", ++n);
    save_pending_file(a1, message(id, b.user()));

    // The counter runs on from case to case, so the wait below looks for one more than this.
    const std::size_t puts = server_.received("blob_put");
    // The order matters: the fault is set before the upload starts, the message is removed only
    // once the server has the request, and the fault is cleared before the held request is
    // released, so later uploads pass.
    server_.set_request_fault("blob_put", testserver::RequestFault::held);
    auto finishing = start(*a1.client, a1.client->hooks->finish_send(*a1.client, id));
    ASSERT_TRUE(server_.wait_until([&] { return server_.received("blob_put") > puts; }));
    c.remove(store(a1), id);
    server_.set_request_fault("blob_put", testserver::RequestFault::none);
    server_.release_held();
    finishing.get();

    EXPECT_TRUE(rows(a1).empty()) << "nothing queued";
    // The pending entry must go as well, or the upload of a deleted file would stay listed as
    // unfinished.
    EXPECT_EQ(**store::kv_get_pending_uploads(store(a1)), std::vector<std::string>{});
  }
  // A text after them arrives alone: no file went before it.
  queue_text(a1, "after", b.user());
  flush(a1);
  ASSERT_TRUE(got(b, "after"));
  for (const auto& p : b.inbox->entries()) EXPECT_FALSE(std::holds_alternative<pl::File>(p));
}

class OfflineOutboxTest : public OfflineAccountTest {};

TEST_F(OfflineOutboxTest, OfflineChangesNothing) {
  save(message("m1", "u-x"));
  ASSERT_TRUE(store::outbox_insert(store(), "m1", {"u-x", text("m1", "u-x", "m1"), "m1", std::nullopt}));
  // Without a connection the pass leaves row and status as they are and reports nothing; being
  // offline is not a failed send.
  run(*client_, client_->hooks->flush_outbox(*client_));
  auto rows = store::outbox_load(store());
  EXPECT_EQ(rows->items.size(), 1u);
  EXPECT_EQ((*store::load_message(store(), "m1"))->status, "sending");
  for (const auto& e : events_->log.entries()) EXPECT_NE(e.name, "status");
}

TEST_F(OfflineOutboxTest, ControlPayloadsAreQueuedUnderFreshIds) {
  store::Contact g;
  g.user_id = "g_0123456789abcdef0123456789abcdef";
  g.group.emplace();
  g.group->state.id = g.user_id;
  for (const std::string& user : std::vector<std::string>{"u-bob", me()}) {
    proto::GroupMember m;
    m.user = user;
    g.group->state.members.push_back(m);
  }
  save(g);
  pl::Typing typing;
  // For a group, the recipients come from the stored member list and include the user, so the own
  // devices are served too.
  ASSERT_TRUE(run(*client_, messaging::send_to_group(*client_, g.user_id, typing)));
  // A user id instead of a group id is accepted and gives a one-to-one row without recipients,
  // even with no contact stored.
  ASSERT_TRUE(run(*client_, messaging::send_to_group(*client_, "u-x", typing)));
  // An unknown group is refused, since there is no member list to fill the recipients from. It
  // leaves no row: two are counted below, not three.
  EXPECT_EQ(run(*client_, messaging::send_to_group(*client_, "g_fedcba9876543210fedcba9876543210", typing))
                .error()
                .text(),
            "grup bulunamadı");
  const auto rows = store::outbox_load(store())->items;
  ASSERT_EQ(rows.size(), 2u);
  // A typing notice has no id of its own, so each row gets a new one of 32 characters; equal
  // payloads must not share a row.
  EXPECT_EQ(rows[0].first.size(), 32u);
  EXPECT_NE(rows[0].first, rows[1].first);
  EXPECT_EQ(rows[0].second, (store::OutboxItem{g.user_id, typing, std::nullopt, std::vector<std::string>{"u-bob", me()}}));
  EXPECT_EQ(rows[1].second, (store::OutboxItem{"u-x", typing, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace lumbrio::client::testing::outbox_test
