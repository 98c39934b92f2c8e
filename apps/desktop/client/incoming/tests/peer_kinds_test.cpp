// The kinds peers send besides texts and receipts, each crafted and encrypted
// by a real second client and carried by the loopback server to an account
// with the program's own handler: files, edits, deletions, reactions, votes,
// typing, view-once seen, timers, clears, refusals and session resets.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/edits/polls.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/incoming/tests/offline_incoming.h"
#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/messaging/sys_event.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>

namespace lumbrio::client::testing::peer_kinds_test {
namespace {

namespace pl = proto::payload;
using namespace std::chrono_literals;

// The two ends of the int64 range serve as server times, clear limits and plan times, so
// arithmetic that adds to or subtracts from them without saturating would overflow and fail a
// test.
constexpr auto LAST = std::numeric_limits<std::int64_t>::max();
constexpr auto FIRST = std::numeric_limits<std::int64_t>::min();
const std::string G_PLAIN = "g_11111111111111111111111111111111";  // the peer is a plain member
const std::string G_ADMIN = "g_22222222222222222222222222222222";  // the peer may delete others' messages
const std::string G_LEFT = "g_33333333333333333333333333333333";   // the user has left
const std::string G_OTHER = "g_44444444444444444444444444444444";  // the peer is not a member
const std::string STRANGER = "u-c";                                // a member with no device here

// Pads to 32 lowercase hex digits, so hex_id(10) is thirty zeros followed by "0a". Distinct
// numbers give distinct message ids.
std::string hex_id(int n) { return fmt::format("{:032x}", n); }

// Three devices share one loopback server: b_ is the peer, a_ the account under test, and a2_ a
// second device of the same user. Tests plant rows with put(), push payloads through send(), which
// returns once the account's queue is empty, and then read the account's store and event log
// directly.
class PeerKindsTest : public ClientTest {
 protected:
  // The order here matters. The timings are set before any client opens, so idle and ping timers
  // of a day stay out of the tests. b_ goes online before make_handler_ is emptied, and prepare()
  // needs the user ids of both b_ and a_, so it follows both registrations. It also fills the
  // store before open("a"), so the account starts with its groups in place.
  PeerKindsTest() : server_(options()) {
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
    notifier_ = notes_;
    b_ = online_device(*this, server_, "b");
    make_handler_ = {};
    a_.me = register_at(server_, "a");
    prepare(*raw_store("a"));
    a_.events = events_ = std::make_shared<RecordingEvents>();
    a_.client = open("a");
    EXPECT_TRUE(wait_conn(*a_.events, conn_status::ONLINE));
    a2_ = online_device(*this, server_, "a2", a_.user());
  }

  // Runs while server_ is being constructed. The clock lambda captures this and reads envelope_ts_
  // at each call, so a later assignment in a test changes the stamps without restarting the
  // server.
  testserver::Options options() {
    testserver::Options o;
    o.clock = [this] {
      // Loaded once into a local, so the check and the use see the same value even if the test
      // changes it in between.
      const std::optional<std::int64_t> ts = envelope_ts_.load();
      return ts ? *ts : clock_->now_ms();
    };
    return o;
  }

  // Writes four groups that differ only in the rights of the peer and the membership of the user;
  // the authorship, timer and refusal tests depend on those differences.
  void prepare(store::Store& st) {
    const std::string me = a_.user();
    const std::string b = b_->user();
    ASSERT_TRUE(store::save_contact(st, group_record(G_PLAIN, {STRANGER, me, b})));
    store::Contact admin = group_record(G_ADMIN, {STRANGER, me, b});
    // Index 2 is the peer, third in the list passed just above. Reordering that list would hand
    // the admin right to somebody else.
    admin.group->state.members[2].admin = true;
    admin.group->state.only_admins_edit = true;
    ASSERT_TRUE(store::save_contact(st, admin));
    // The user is missing from the member list and the record is also flagged as left, as after a
    // real departure.
    store::Contact left = group_record(G_LEFT, {STRANGER, b});
    left.group->left = true;
    ASSERT_TRUE(store::save_contact(st, left));
    ASSERT_TRUE(store::save_contact(st, group_record(G_OTHER, {STRANGER, me})));
  }

  // The envelope from `from`, handled by the account before this returns.
  void send(Device& from, const proto::Payload& payload) {
    // An ASSERT in a void helper returns from the helper only, so the test goes on after a failed
    // send and its later expectations fail too.
    ASSERT_TRUE(run(*from.client, encrypt_for_devices(devices(*from.client), a_.user(), payload)));
    // Waits for the queue of the account's own device only. Envelopes for a2_ may still be pending
    // when this returns.
    ASSERT_TRUE(server_.wait_until([&] { return server_.stored_envelopes(a_.me.device_id).empty(); }));
  }
  // A message as the account keeps it; `from_me` false: written by `author` in `conv`.
  store::ChatMessage put(const std::string& id, const std::string& conv, bool from_me, const std::string& author = {},
                         std::string_view kind = "text") {
    // The row goes straight into the store, past the handler. Its body "eski" is the untouched
    // text that later checks compare with, and its time is the test clock, which stands still
    // until a test advances it.
    auto m = incoming::new_chat_message(id, conv, from_me, "eski", clock_->now_ms(), kind);
    m.kind = std::string(kind);
    // Without an author the sender set by new_chat_message stays.
    if (!author.empty()) m.sender = author;
    EXPECT_TRUE(store::insert_message(*a_.client->store, m));
    return m;
  }
  store::ChatMessage at(const std::string& id) {
    auto m = store::load_message(*a_.client->store, id);
    EXPECT_TRUE(m && *m) << id;
    // A missing row is reported as a failure and replaced by an empty message, so the caller's
    // field comparisons can still run.
    return m && *m ? **m : store::ChatMessage{};
  }
  // Unlike at(), absence is no failure here, so this can be polled or expected to be false. A
  // failed read also gives false.
  bool stored(const std::string& id) {
    auto m = store::load_message(*a_.client->store, id);
    return m && *m;
  }
  // Counts from the start of the recording, so a test either compares with an earlier count or
  // relies on no such event having come before.
  std::size_t events(std::string_view name) const {
    const auto all = a_.events->log.entries();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Event& e) { return e.name == name; }));
  }
  // Looks at one page of at most 1000 messages, far more than a test here puts in a conversation.
  // System lines are how timers and refusals show up in a chat.
  std::size_t system_lines(const std::string& conv) {
    auto page = store::load_messages_before(*a_.client->store, conv, std::nullopt, 1000);
    EXPECT_TRUE(page);
    return page ? static_cast<std::size_t>(std::count_if(page->begin(), page->end(),
                                                         [](const auto& m) { return m.kind == "system"; }))
                : 0;
  }
  const std::string& b() const { return b_->user(); }
  const std::string& me() const { return a_.user(); }

  // The server stamps envelopes with it on its own thread while a test moves it.
  class EnvelopeTime {
   public:
    // The optional is a flag and a value, which the server thread could otherwise read half
    // changed; assignment and load() therefore take the same mutex.
    EnvelopeTime& operator=(std::optional<std::int64_t> ts) {
      std::lock_guard lock(mutex_);
      ts_ = ts;
      return *this;
    }
    std::optional<std::int64_t> load() const {
      std::lock_guard lock(mutex_);
      return ts_;
    }

   private:
    mutable std::mutex mutex_;
    std::optional<std::int64_t> ts_;
  };
  // Must stay declared before server_: members are built in this order and destroyed in reverse,
  // so the value outlives the server whose clock reads it.
  EnvelopeTime envelope_ts_;
  testserver::TestServer server_;
  std::shared_ptr<RecordingNotifier> notes_ = std::make_shared<RecordingNotifier>();
  std::unique_ptr<Device> b_;
  Device a_;
  std::unique_ptr<Device> a2_;
};

// Describes a blob that the tests here never upload. A fetch therefore reaches the server and
// fails, which lets a test count attempts without any real content.
proto::FileRef file_ref(std::string mime, std::uint64_t size) {
  proto::FileRef r;
  r.blob = std::string(32, 'b');
  r.key = std::string(44, 'A');
  r.nonce = std::string(32, 'A');
  r.sha256 = std::string(64, '0');
  r.size = size;
  r.name = "dosya";
  r.mime = std::move(mime);
  return r;
}

TEST_F(PeerKindsTest, FilesAreStoredFetchedOrIgnored) {
  LineCapture lines(incoming::log());
  // With no peer given, the path is that of the user's own photo. The file is planted here and
  // read back at the end, to show that a message whose id is "avatar-me" cannot overwrite it.
  const auto own_photo = media::avatar_file_path(*a_.client->store, a_.client->profile_dir, std::nullopt);
  std::filesystem::create_directories(own_photo.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // first message arrives.
  std::ofstream(own_photo) << "benim";
  struct Case {
    const char* proves;
    std::string id;
    proto::FileRef ref;
    bool voice = false;
    bool once = false;
    std::optional<std::uint32_t> ttl = std::nullopt;
    std::optional<std::int64_t> envelope_ts = std::nullopt;
    bool kept = true;
  };
  auto thumbed = [](proto::FileRef r) {
    r.thumb = "AAAA";
    return r;
  };
  auto named = [](proto::FileRef r, std::string name) {
    r.name = std::move(name);
    return r;
  };
  // Only the first and third cases may start a download: the size limits are inclusive, and voice
  // has a limit of its own. The time cases work in milliseconds: a server time of LAST - 5 plus
  // the longest lifetime would pass the int64 range, while a server time of 0 with 60 seconds ends
  // at 60,000, long before the account's clock.
  const Case cases[] = {
      {"an image at the limit is fetched", hex_id(1), file_ref("image/png", incoming::AUTO_DOWNLOAD_IMAGE_MAX)},
      {"one byte more is not", hex_id(2), file_ref("image/png", incoming::AUTO_DOWNLOAD_IMAGE_MAX + 1)},
      {"a voice message of 16 MiB is fetched", hex_id(3), file_ref("audio/ogg", incoming::AUTO_DOWNLOAD_VOICE_MAX), true},
      {"a video never", hex_id(4), file_ref("video/mp4", 10)},
      {"view-once image: no thumbnail, never fetched", hex_id(5), thumbed(file_ref("image/jpeg", 10)), false, true},
      {"a view-once PDF is an ordinary file", hex_id(6), file_ref("application/pdf", 10), false, true},
      {"a peer id that names the user's photo", "avatar-me", file_ref("image/png", 10), false, false, {}, {}, false},
      {"a server time at the end saturates the expiry", hex_id(7), file_ref("application/pdf", 10), false, false,
       incoming::MAX_TTL_SECS, LAST - 5},
      {"an expired file is dropped", hex_id(8), file_ref("application/pdf", 10), false, false, 60, 0, false},
      {"a peer's name is cleaned on arrival", hex_id(9), named(file_ref("application/pdf", 10), "rapor\u202Efdp.exe")},
  };
  for (const auto& c : cases) {
    // Set before the send because the server stamps the envelope on arrival. A case without a time
    // puts the test clock back.
    envelope_ts_ = c.envelope_ts;
    // The caption has 5000 characters and the first case checks that 4000 are kept. The
    // disposition of each file is decided from these fields and the envelope time alone.
    pl::File f{.id = c.id, .to = me(), .file = c.ref, .caption = std::string(5000, 'c'), .ttl = c.ttl, .once = c.once, .ch = std::nullopt};
    f.file.voice = c.voice;
    send(*b_, f);
    EXPECT_EQ(stored(c.id), c.kept) << c.proves;
  }
  envelope_ts_ = std::nullopt;
  send(*b_, text_payload("after", me()));  // every fetch the files started has begun by now

  // Failures are logged asynchronously, so the test waits for both before counting requests. The
  // voice message's failed fetch logs the same line as the image's.
  EXPECT_TRUE(eventually([&] { return lines.count("fotoğraf indirilemedi") == 2; }));
  // Exactly two requests also proves that the oversized image, the video, the view-once image and
  // the rejected id asked the server for nothing.
  EXPECT_EQ(server_.received("blob_get"), 2u);
  const auto once = at(hex_id(5));
  EXPECT_TRUE(once.once);
  EXPECT_FALSE(once.file->r.thumb);
  // The view-once flag is dropped for a PDF, while the JPEG above keeps the flag and loses its
  // thumbnail.
  EXPECT_FALSE(at(hex_id(6)).once);
  EXPECT_EQ(at(hex_id(1)).body, std::string(4000, 'c'));
  EXPECT_EQ(at(hex_id(7)).expires_at, LAST);
  EXPECT_EQ(at(hex_id(9)).file->r.name, "raporfdp.exe") << "no direction mark turns the extension round";
  std::ifstream photo(own_photo);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(photo), {}), "benim");
}

// The opposite of the failing fetches above: the peer uploads a real image, and the account must
// download, keep and decrypt it without being asked.
TEST_F(PeerKindsTest, APhotoIsFetchedOnArrival) {
  const auto photo = media::testing::png_image(20, 10);
  Account& b = account(*b_->client);
  auto made = run(*b_->client, media::prepare_files({*b.messaging, *b.people, *b.media},
                                                    {.conv = me(), .name = "foto.png", .bytes = photo}));
  ASSERT_TRUE(made) << made.error().text();
  // stored() guards at(), which would record a test failure for each poll made before the message
  // arrives. The local flag is set only after the download, later than the row itself.
  ASSERT_TRUE(eventually([&] { return stored(made->id) && at(made->id).file->local; }));
  auto read = run(*a_.client, media::read_attachment(*a_.client, made->id));
  ASSERT_TRUE(read);
  // The four-iterator form also compares lengths, so a truncated file does not pass as a matching
  // prefix.
  EXPECT_TRUE(std::equal(read->span().begin(), read->span().end(), photo.begin(), photo.end()));
}

// The steps run in order on the same rows, and later ones build on earlier results: "peer" still
// reads "yeni" when the edit naming another chat is refused, and "g-b" is already deleted when an
// edit of it arrives.
TEST_F(PeerKindsTest, EditsDeletesAndReactionsFollowAuthorship) {
  put("own", b(), true);
  put("peer", b(), false);
  put("g-c", G_PLAIN, false, STRANGER);
  put("g-b", G_PLAIN, false, b());
  put("a-c", G_ADMIN, false, STRANGER);
  put("a-call", G_ADMIN, false, STRANGER, "call");
  put("a-sys", G_ADMIN, false, {}, "system");
  struct Step {
    const char* proves;
    bool own_device;
    proto::Payload payload;
    std::string id;
    std::function<bool(const store::ChatMessage&)> holds;
  };
  // A changed body must also carry the edited mark. For "eski" the mark is not looked at, since
  // nothing was meant to change.
  auto body_is = [](std::string body) {
    return [body](const store::ChatMessage& m) { return m.body == body && (body == "eski" || m.edited); };
  };
  // A deletion keeps the row but empties its body, so both are checked together.
  auto deleted = [](bool yes) {
    return [yes](const store::ChatMessage& m) { return m.deleted == yes && (!yes || m.body.empty()); };
  };
  // Looks up the peer's entry alone; nullopt means the peer must have none.
  auto reaction = [this](std::optional<std::string> emoji) {
    return [this, emoji](const store::ChatMessage& m) {
      auto it = m.reactions.find(b());
      return emoji ? it != m.reactions.end() && it->second == *emoji : it == m.reactions.end();
    };
  };
  // In a direct chat the peer addresses the user's id while the user's other device addresses the
  // peer's id. Both reach rows stored under the peer's id, which is why the first field changes
  // with the sending device.
  const Step steps[] = {
      {"the peer edits its own message, trimmed", false, pl::Edit{me(), "peer", "  yeni  "}, "peer", body_is("yeni")},
      {"the peer cannot edit the user's message", false, pl::Edit{me(), "own", "x"}, "own", body_is("eski")},
      {"the user's other device can", true, pl::Edit{b(), "own", "benim"}, "own", body_is("benim")},
      {"a member cannot edit another's", false, pl::Edit{G_PLAIN, "g-c", "x"}, "g-c", body_is("eski")},
      {"an edit naming another chat", false, pl::Edit{G_PLAIN, "peer", "x"}, "peer", body_is("yeni")},
      {"a member without the right cannot delete another's", false, pl::Delete{G_PLAIN, {"g-c"}}, "g-c",
       deleted(false)},
      {"a member deletes its own", false, pl::Delete{G_PLAIN, {"g-b"}}, "g-b", deleted(true)},
      {"an admin with the right deletes another's", false, pl::Delete{G_ADMIN, {"a-c"}}, "a-c", deleted(true)},
      {"never a call line", false, pl::Delete{G_ADMIN, {"a-call"}}, "a-call", deleted(false)},
      {"never a system line", false, pl::Delete{G_ADMIN, {"a-sys"}}, "a-sys", deleted(false)},
      {"an edit of a deleted message", false, pl::Edit{G_PLAIN, "g-b", "x"}, "g-b", deleted(true)},
      {"a reaction to the user's message", false, pl::React{me(), "own", "👍"}, "own", reaction("👍")},
      {"a second one replaces it, cut to 8", false, pl::React{me(), "own", "123456789"}, "own", reaction("12345678")},
      {"an empty one withdraws it", false, pl::React{me(), "own", ""}, "own", reaction(std::nullopt)},
      {"no reaction to a system line", false, pl::React{G_ADMIN, "a-sys", "👍"}, "a-sys", reaction(std::nullopt)},
  };
  for (const auto& s : steps) {
    send(s.own_device ? *a2_ : *b_, s.payload);
    EXPECT_TRUE(s.holds(at(s.id))) << s.proves;
  }
  // The row remembers who deleted it, here the admin and not the author.
  EXPECT_EQ(at("a-c").deleted_by, b());
}

// Only ids[499] and ids[500] exist in the store. The 500 is counted over the ids as sent, known or
// not: ids[499] is the 500th and is deleted, ids[500] is the 501st and stays.
TEST_F(PeerKindsTest, ADeleteTakesTheFirst500IdsAndTheirFiles) {
  std::vector<std::string> ids;
  for (int i = 0; i < 600; ++i) ids.push_back(hex_id(i));
  auto with_file = put(ids[499], b(), false, {}, "file");
  with_file.file.emplace();
  ASSERT_TRUE(store::update_message(*a_.client->store, with_file));
  const auto file = *media::attachment_file_path(a_.client->profile_dir, ids[499]);
  std::filesystem::create_directories(file.parent_path());
  // Only the file's existence is checked, so its content does not matter.
  std::ofstream(file) << "sealed";
  put(ids[500], b(), false);
  send(*b_, pl::Delete{me(), ids});
  EXPECT_TRUE(at(ids[499]).deleted);
  // The file reference leaves the row along with the file on disk, so the deleted message points
  // at nothing.
  EXPECT_FALSE(at(ids[499]).file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(at(ids[500]).deleted);
}

TEST_F(PeerKindsTest, VotesAndCloses) {
  // put() cannot make a poll, so the row is stored first and then updated with one. Its five
  // options give valid choices 0 to 4.
  auto poll = [&](const std::string& id, bool multi, bool from_me) {
    auto m = put(id, G_PLAIN, from_me, from_me ? std::string() : STRANGER);
    m.x.emplace();
    m.x->poll = proto::Poll{{"a", "b", "c", "d", "e"}, multi};
    ASSERT_TRUE(store::update_message(*a_.client->store, m));
  };
  poll("single", false, false);
  poll("multi", true, false);
  poll("mine", false, true);
  using Votes = std::map<std::string, std::vector<std::uint8_t>>;
  struct Step {
    const char* proves;
    bool own_device;
    pl::Vote vote;
    bool closed;
    Votes votes;
  };
  // Unsorted, with 1 twice and 7 out of range. Valid and without repeats this is {1, 3}, from
  // which a single-choice poll keeps {1}.
  const std::vector<std::uint8_t> messy = {3, 1, 1, 7};
  // The rows carry over here as well. The refused close of "single" arrives with no choices and
  // still leaves the peer's {1} in place, so it does not count as a withdrawal.
  const Step steps[] = {
      {"single choice keeps the lowest valid", false, {G_PLAIN, "single", messy, false}, false, {{b(), {1}}}},
      {"multiple choice keeps them sorted, once", false, {G_PLAIN, "multi", messy, false}, false, {{b(), {1, 3}}}},
      {"no valid choice withdraws the vote", false, {G_PLAIN, "multi", {9}, false}, false, {}},
      {"only the author closes", false, {G_PLAIN, "single", {}, true}, false, {{b(), {1}}}},
      {"the user's own poll closes from the user's device", true, {G_PLAIN, "mine", {}, true}, true, {}},
      {"a vote on a closed poll changes nothing", false, {G_PLAIN, "mine", {2}, false}, true, {}},
  };
  for (const auto& s : steps) {
    const std::size_t updates = events("msgupdate");
    send(s.own_device ? *a2_ : *b_, s.vote);
    const auto m = at(s.vote.id);
    EXPECT_EQ(m.poll_closed, s.closed) << s.proves;
    EXPECT_EQ(m.votes, s.votes) << s.proves;
    // One update event follows each step, even those that leave the poll as it was.
    EXPECT_EQ(events("msgupdate"), updates + 1) << s.proves;
  }

  // The user's own vote and the peer's on the same poll at once: both stay.
  auto local = start(*a_.client, edits::close_poll(*account(*a_.client).messaging, "multi", {0}, false));
  // Sent while the local vote may still be running. If either side wrote back a poll it had read
  // before the other's change, one of the two votes would be lost.
  send(*b_, pl::Vote{G_PLAIN, "multi", {4}, false});
  ASSERT_TRUE(local.get());
  // The peer's earlier vote here was withdrawn by the {9} step, so the map holds just these two.
  EXPECT_EQ(at("multi").votes, (Votes{{me(), {0}}, {b(), {4}}}));
}

TEST_F(PeerKindsTest, TypingTimersClearsAndViewOnce) {
  const auto typing = [&] { return events("typing"); };
  send(*b_, pl::Typing{});
  EXPECT_EQ(typing(), 1u);
  send(*b_, pl::Typing{G_PLAIN});
  EXPECT_EQ(typing(), 2u);
  send(*b_, pl::Typing{G_OTHER});  // not a member there
  // An age of exactly the window already counts as stale; only something younger raises the event.
  envelope_ts_ = clock_->now_ms() - incoming::TYPING_WINDOW_MS;
  send(*b_, pl::Typing{});
  envelope_ts_ = FIRST;  // as old as it gets: no overflow makes it fresh
  send(*b_, pl::Typing{});
  envelope_ts_ = std::nullopt;
  // One check covers the last three sends, since each was handled before its send returned.
  EXPECT_EQ(typing(), 2u);

  struct TimerStep {
    const char* proves;
    pl::Timer timer;
    std::uint32_t setting;
    std::size_t lines;
  };
  // The line counts are running totals for the chat: 0, 1, 1, 2. A refused value changes neither
  // the setting nor the chat, and an unchanged setting adds no line.
  const TimerStep timers[] = {
      {"120 s is no choice", {me(), 120}, 0, 0},
      {"an hour", {me(), 3600}, 3600, 1},
      {"the same again adds no line", {me(), 3600}, 3600, 1},
      {"off", {me(), 0}, 0, 2},
  };
  for (const auto& t : timers) {
    send(*b_, t.timer);
    auto contact = store::load_contact(*a_.client->store, b());
    ASSERT_TRUE(contact) << t.proves;
    // A chat without a contact record counts as having the timer off.
    EXPECT_EQ(*contact ? (*contact)->disappear : 0, t.setting) << t.proves;
    EXPECT_EQ(system_lines(b()), t.lines) << t.proves;
  }
  send(*b_, pl::Timer{G_PLAIN, 3600});  // any member where everyone may edit
  EXPECT_EQ(system_lines(G_PLAIN), 1u);
  send(*b_, pl::Timer{G_ADMIN, 3600});  // an admin where only admins edit
  EXPECT_EQ(system_lines(G_ADMIN), 1u);

  put("once-mine", b(), true, {}, "file");
  auto theirs = put(hex_id(9), b(), false, {}, "file");
  // Both messages are made view-once with a file attached, so the Opened steps can tell apart
  // marking a message from dropping its file.
  for (auto id : {std::string("once-mine"), hex_id(9)}) {
    auto m = at(id);
    m.once = true;
    m.file.emplace();
    ASSERT_TRUE(store::update_message(*a_.client->store, m));
  }
  send(*b_, pl::Opened{me(), hex_id(9)});  // the peer cannot open the user's received copy
  EXPECT_FALSE(at(hex_id(9)).opened);
  send(*b_, pl::Opened{me(), "once-mine"});
  EXPECT_TRUE(at("once-mine").opened);
  // The sender's own copy is only marked as opened and keeps its file. The received copy below
  // loses its file once another of the user's devices has opened it.
  EXPECT_TRUE(at("once-mine").file);
  send(*a2_, pl::Opened{b(), hex_id(9)});
  EXPECT_TRUE(at(hex_id(9)).opened);
  EXPECT_FALSE(at(hex_id(9)).file);

  put("in-group", G_PLAIN, false, b());
  // A peer may not clear a group for the user, so this must neither remove a row nor raise the
  // event counted at the end.
  send(*b_, pl::ClearChat{G_PLAIN, LAST, false});
  EXPECT_TRUE(stored("in-group"));
  // Everything so far was stored at one time T, and "later" gets T + 1. The clear then arrives
  // stamped T and asks for LAST, but is limited to T: it removes what is at or before T and spares
  // "later".
  clock_->advance(1ms);
  put("later", b(), false);
  envelope_ts_ = clock_->now_ms() - 1;  // the envelope time limits the clear, not `until`
  send(*b_, pl::ClearChat{me(), LAST, false});
  envelope_ts_ = std::nullopt;
  EXPECT_FALSE(stored("once-mine"));
  EXPECT_TRUE(stored("later"));
  EXPECT_EQ(events("convcleared"), 1u);
}

// A refusal naming messages affects the first 50 ids, so index 49 fails and index 50 keeps its
// "sent" status. However many it names, the chat gets one system line.
TEST_F(PeerKindsTest, RefusalsMarkOwnMessagesAndNameOnlyGroupsTheyLeft) {
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i) {
    ids.push_back(hex_id(i));
    put(ids.back(), b(), true);
  }
  send(*b_, pl::Refused{ids, "messages", std::nullopt});
  EXPECT_EQ(at(ids[49]).status, "failed");
  EXPECT_EQ(at(ids[50]).status, "sent");
  EXPECT_EQ(system_lines(b()), 1u);

  // A line appears only if the user is still in the group and the peer is not: the first group
  // fails the first condition, the second fails the other, and the third meets both.
  for (const auto& group : {G_LEFT, G_PLAIN, G_OTHER})
    send(*b_, pl::Refused{{}, "groups", group});
  EXPECT_EQ(system_lines(G_LEFT), 0u) << "the user left";
  EXPECT_EQ(system_lines(G_PLAIN), 0u) << "the peer is still a member";
  ASSERT_EQ(system_lines(G_OTHER), 1u) << "the peer turned down the user's group";
  send(*a2_, pl::Refused{{}, "groups", G_OTHER});  // the user's own devices refuse nothing
  EXPECT_EQ(system_lines(G_OTHER), 1u);
}

TEST_F(PeerKindsTest, ASessionResetResendsAtMostOncePer120Seconds) {
  LineCapture lines(incoming::log());
  auto sent = run(*a_.client, messaging::send_text(*account(*a_.client).messaging, {.conv = b(), .body = "kayıp"}));
  ASSERT_TRUE(sent);
  const std::string id = sent->id;
  // The inbox keeps repeated deliveries, so counting texts with this id tells how often the
  // message was sent.
  auto copies = [&] {
    const auto all = b_->inbox->entries();
    return std::count_if(all.begin(), all.end(), [&](const proto::Payload& p) {
      const auto* t = std::get_if<pl::Text>(&p);
      return t && t->id == id;
    });
  };
  ASSERT_TRUE(eventually([&] { return copies() == 1; }));
  send(*b_, pl::SessionReset{});
  ASSERT_TRUE(eventually([&] { return copies() == 2; }));
  // The window is measured from the last accepted reset. At 119,999 ms a reset is ignored, and
  // since being ignored does not restart the window, one more millisecond makes the next reset
  // count.
  clock_->advance(119'999ms);
  send(*b_, pl::SessionReset{});
  EXPECT_EQ(lines.count("yok sayıldı"), 1u);
  clock_->advance(1ms);
  send(*b_, pl::SessionReset{});
  ASSERT_TRUE(eventually([&] { return copies() == 3; }));
  send(*a2_, pl::SessionReset{});  // the user's own device: logged only
  // The repair is logged for all four resets, including the ignored one and the one from the
  // user's own device; only the resending is limited.
  EXPECT_EQ(lines.count("oturum onarıldı"), 4u);
  EXPECT_EQ(copies(), 3);
}

// A plan becomes a reminder only for a time that can still be reminded of. The extreme values
// check that computing with the plan's time does not wrap into a valid one.
TEST_F(PeerKindsTest, APlannedCallBecomesAReminder) {
  struct Case {
    const char* proves;
    std::int64_t at;
    bool reminded;
  };
  const Case cases[] = {
      {"an hour ahead", clock_->now_ms() + 3'600'000, true},
      {"two minutes past: too late to remind", clock_->now_ms() - 120'000, false},
      {"at the end of time: no plan", LAST, false},
      {"at the start of time: no plan", FIRST, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new id per case is needed because reminders of earlier cases stay in the list, and the
    // search below goes by id.
    pl::Text t = text_payload("plan" + std::to_string(n++), me(), "toplantı");
    t.x.emplace();
    t.x->plan = proto::CallPlan{c.at, false};
    send(*b_, t);
    auto list = scheduled::load_reminders(*a_.client->store);
    ASSERT_TRUE(list);
    // Compares the whole reminder, so it also proves that the text comes from the message body and
    // that the conversation is the peer's.
    const bool found = std::any_of(list->begin(), list->end(), [&](const scheduled::Reminder& r) {
      return r.id == t.id && r.call && r.at == c.at && r.text == "toplantı" && r.conv == b();
    });
    EXPECT_EQ(found, c.reminded) << c.proves;
  }
}

}  // namespace
}  // namespace lumbrio::client::testing::peer_kinds_test
