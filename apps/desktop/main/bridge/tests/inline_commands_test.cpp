// Votes, reactions, the story list, joining by link, the call log and
// forwarding through the dispatcher, with the payloads they queue arriving at
// real peers of the loopback server.
#include "apps/desktop/client/calls/call_log.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/client/stories/tests/stored_text_story.h"
#include "apps/desktop/main/bridge/invite_link.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/main/bridge/tests/shared_table.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "proto/json_codec.h"
#include "proto/payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumbrio::bridge::invite_cases {

// One row of the table the page's link reader shares.
struct InviteRead {
  std::string group;
  std::string inviter;
  std::string name;
};
struct InviteCase {
  // Printed with each failed check on the row, so a failure in the shared table names the row it
  // came from.
  std::string proves;
  std::string link;
  std::optional<InviteRead> read;  // none: refused
};

}  // namespace lumbrio::bridge::invite_cases

namespace lumbrio::proto::json {
// The specialization has to be declared before the table is read, and in the codec's own
// namespace. The quoted names are the JSON keys, so renaming a member is harmless but renaming a
// key parts it from the shared table.
template <>
struct Record<bridge::invite_cases::InviteRead> {
  using S = bridge::invite_cases::InviteRead;
  static constexpr std::string_view name = "InviteRead";
  static constexpr auto fields = std::tuple{field("group", &S::group), field("inviter", &S::inviter),
                                            field("name", &S::name)};
};
template <>
struct Record<bridge::invite_cases::InviteCase> {
  using S = bridge::invite_cases::InviteCase;
  static constexpr std::string_view name = "InviteCase";
  static constexpr auto fields = std::tuple{field("proves", &S::proves), field("link", &S::link),
                                            field("read", &S::read)};
};
}  // namespace lumbrio::proto::json

namespace lumbrio::bridge::testing::inline_commands_test {
namespace {

namespace pl = proto::payload;
using client::testing::Device;
using client::testing::stored_text_story;

const std::string GROUP = "g_0123456789abcdef0123456789abcdef";
// Goes into the link as it stands and is compared with the token in the JoinRequest that arrives,
// so it needs no percent-encoding.
const std::string TOKEN(32, 't');

// Waits on the inbox until a payload of type Kind satisfies `match`; payloads of other types give
// a null pointer and are passed over. Callers must name Kind, because it cannot be deduced from a
// lambda through std::function.
template <class Kind>
bool arrives(const Device& d, const std::function<bool(const Kind&)>& match) {
  return d.inbox->wait_count([&](const proto::Payload& p) {
    const auto* k = std::get_if<Kind>(&p);
    return k && match(*k);
  });
}

// Stands for a message the user received: nothing marks it as their own, which the refusal to
// close a poll relies on. The forwarding test looks for this body at the peer.
store::ChatMessage message(std::string id, std::string conv, std::string kind = "text") {
  store::ChatMessage m;
  m.id = std::move(id);
  m.conv = std::move(conv);
  m.body = "merhaba";
  m.ts = 1'000;
  m.status = "received";
  m.kind = std::move(kind);
  return m;
}

bool holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class InlineCommands : public BridgeTest {
 protected:
  // With a day for both intervals, neither the idle nor the ping timer comes due while a test
  // runs. The server starts here because device() brings its clients online against it.
  InlineCommands() {
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
  }

  // The reference stays valid when later devices make the vector grow, since the vector moves the
  // pointers and not the devices.
  Device& device(const std::string& profile) {
    devices_.push_back(client::testing::online_device(*this, server_, profile));
    return *devices_.back();
  }
  // Commands called after this act for `d`. Other devices of the test are peers whose inboxes are
  // watched.
  void use(Device& d) {
    activate(d.client);
    start(command_table());
  }
  static store::Store& store(Device& d) { return *d.client->store; }
  // ASSERT_TRUE leaves this helper and not the test, and it compiles only in a function returning
  // void, as here.
  void save(Device& d, const store::ChatMessage& m) { ASSERT_TRUE(store::insert_message(store(d), m)); }
  // Writes the group straight into the store of `on`, so no other device learns of it. The members
  // are exactly those listed: `on` is not added by itself, which lets a test save a group its user
  // is no member of. Saving again under the same id replaces the earlier state.
  void save_group(Device& on, std::initializer_list<const Device*> members, bool left = false) {
    store::Contact c;
    c.user_id = GROUP;
    c.group.emplace();
    c.group->state.id = GROUP;
    c.group->left = left;
    for (const Device* d : members) {
      proto::GroupMember m;
      m.user = d->user();
      c.group->state.members.push_back(m);
    }
    ASSERT_TRUE(store::save_contact(store(on), c));
  }
  // The loaded value has two layers: the outer one is empty when the store failed, the inner one
  // when there is no such message. Either is reported with the id, and a default message is
  // returned so that the caller's own checks can still run.
  store::ChatMessage stored(Device& d, const std::string& id) {
    auto m = store::load_message(store(d), id);
    EXPECT_TRUE(m && *m) << id;
    return m && *m ? **m : store::ChatMessage{};
  }
  // The answer's JSON; a failure shows as "error: " and its text.
  std::string answer(const std::string& name, const std::string& json) {
    const Answered a = call(name, json);
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }
  // `emoji_json` is pasted in as raw JSON, so the caller brings the quotes; that is what lets
  // `null` be passed as well as a string.
  std::string react(const std::string& id, const std::string& emoji_json) {
    return answer("react", R"({"id":")" + id + R"(","emoji":)" + emoji_json + "}");
  }
  std::string join(const std::string& link) { return answer("join_by_link", R"({"link":")" + link + "\"}"); }
  // The name is form-encoded: `+` is a space and `%C3%BC` the two UTF-8 bytes of ü, so it reads
  // back as "Kitap Kulübü". The inviter's user id is the `a` parameter.
  std::string link_from(const Device& inviter) {
    return "lumbrio://katil?g=" + GROUP + "&t=" + TOKEN + "&a=" + inviter.user() + "&n=Kitap+Kul%C3%BCb%C3%BC";
  }

  // Declared before the devices, so it is destroyed after them and they never outlive their
  // server.
  testserver::TestServer server_;
  std::vector<std::unique_ptr<Device>> devices_;
};

TEST_F(InlineCommands, ReactionsAreSetReplacedAndRemovedAndReachThePeers) {
  Device& a = device("a");
  Device& b = device("b");
  use(a);
  save(a, message("m1", b.user()));

  // Reactions are keyed by user id, and the answer already shows the new one without waiting for
  // the peer.
  EXPECT_TRUE(holds(react("m1", R"("👍")"), R"("reactions":{")" + a.user() + R"(":"👍"})"));
  EXPECT_TRUE(arrives<pl::React>(b, [&](const pl::React& r) { return r.id == "m1" && r.emoji == "👍"; }));
  react("m1", R"("❤️")");
  // Comparing the whole map shows that the heart took the place of the thumb, and that one user
  // holds one reaction.
  EXPECT_EQ(stored(a, "m1").reactions, (std::map<std::string, std::string>{{a.user(), "❤️"}})) << "replaced";
  for (const char* removal : {R"("")", "null"}) {
    // The reaction is put back directly in the store, so each form of removal has something to
    // remove and the peer hears nothing of the setup.
    store::ChatMessage m = stored(a, "m1");
    m.reactions[a.user()] = "👍";
    ASSERT_TRUE(store::update_message(store(a), m));
    react("m1", removal);
    EXPECT_TRUE(stored(a, "m1").reactions.empty()) << removal;
  }
  // A removal travels as a React whose emoji is absent.
  EXPECT_TRUE(arrives<pl::React>(b, [&](const pl::React& r) { return r.id == "m1" && !r.emoji; }));

  save_group(a, {&a, &b});
  save(a, message("g1", GROUP));
  react("g1", R"("🎉")");
  EXPECT_TRUE(arrives<pl::React>(b, [&](const pl::React& r) { return r.to == GROUP && r.emoji == "🎉"; }))
      << "a group's members get it";

  store::ChatMessage deleted = message("gone", b.user());
  deleted.deleted = true;
  save(a, deleted);
  save(a, message("call", b.user(), "call"));
  save(a, message("sys", b.user(), "system"));
  // One row is refused for its deleted flag, the other two for their kind.
  for (const char* id : {"gone", "call", "sys"}) EXPECT_EQ(react(id, R"("👍")"), "error: bu mesaja tepki verilemez") << id;
  EXPECT_EQ(react("nope", R"("👍")"), "error: mesaj yok");
  // The group is saved again without the user, so the same message that took a reaction above now
  // refuses one: membership is read when the command runs.
  save_group(a, {&b});
  EXPECT_EQ(react("g1", R"("👍")"), "error: bu grubun üyesi değilsin");
  EXPECT_EQ(stored(a, "g1").reactions.at(a.user()), "🎉") << "a refusal changes nothing";
}

TEST_F(InlineCommands, VoteGoesThroughThePoll) {
  Device& a = device("a");
  Device& b = device("b");
  use(a);
  store::ChatMessage poll = message("p1", b.user());
  poll.x.emplace().poll = proto::Poll{{"evet", "hayır"}, false};
  save(a, poll);
  save(a, message("plain", b.user()));

  // The poll has two options, so the valid indexes are 0 and 1. Of [1,7] the 7 is dropped without
  // an error, and [1] is both stored and sent.
  EXPECT_TRUE(holds(answer("vote", R"({"id":"p1","choices":[1,7],"close":false})"),
                    R"("votes":{")" + a.user() + R"(":[1]})"));
  EXPECT_TRUE(arrives<pl::Vote>(b, [&](const pl::Vote& v) { return v.id == "p1" && v.choices == std::vector<std::uint8_t>{1}; }));
  // The poll came from the peer, so a request to close it is turned down.
  EXPECT_EQ(answer("vote", R"({"id":"p1","choices":[],"close":true})"), "error: anketi yalnızca açan kapatabilir");
  EXPECT_EQ(answer("vote", R"({"id":"plain","choices":[0],"close":false})"), "error: bu mesaj bir anket değil");
}

TEST_F(InlineCommands, StoriesOfTheLastDayWithTheOwnMarked) {
  Device& a = device("a");
  use(a);
  constexpr std::int64_t NOW = 1'800'000'000'000;
  // A fixed clock makes the edge of the day exact. A day is 86,400,000 ms: "old" is precisely that
  // age and is left out, while "edge" is one millisecond younger and is listed.
  clock_->set_wall(NOW);
  ASSERT_TRUE(client::stories::save_stories(
      store(a), {stored_text_story("old", "u-x", NOW - 86'400'000), stored_text_story("edge", "u-x", NOW - 86'399'999),
                 stored_text_story("own", a.user(), NOW - 5)}));
  const std::string list = answer("stories", "");
  EXPECT_FALSE(holds(list, R"("id":"old")")) << list;
  const auto edge = list.find(R"("id":"edge")");
  const auto own = list.find(R"("id":"own")");
  ASSERT_NE(edge, std::string::npos) << list;
  ASSERT_NE(own, std::string::npos) << list;
  EXPECT_LT(edge, own) << "stored order";
  // Cutting the text at the two ids ties each "mine" to its own story; this counts on "mine"
  // following "id" within an entry.
  EXPECT_TRUE(holds(list.substr(edge, own - edge), R"("mine":false)"));
  EXPECT_TRUE(holds(list.substr(own), R"("mine":true)"));
  auto kept = client::stories::load_stories(store(a));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 3u) << "listing removes nothing";
}

// The rows the page's reader is tested with, so both read every link alike.
TEST(InviteLink, ReadsTheSharedRowsAsThePageDoes) {
  const auto cases = read_shared_table<invite_cases::InviteCase>(LUMBRIO_INVITE_LINK_CASES);
  ASSERT_TRUE(cases) << cases.error().text();
  // An empty table would let the loop below pass without checking a single link.
  ASSERT_FALSE(cases->empty());
  for (const auto& c : *cases) {
    auto link = parse_invite_link(c.link);
    if (!c.read) {
      ASSERT_FALSE(link) << c.proves;
      EXPECT_EQ(link.error().text(), "geçersiz davet bağlantısı") << c.proves;
      continue;
    }
    ASSERT_TRUE(link) << c.proves;
    EXPECT_EQ(link->group, c.read->group) << c.proves;
    EXPECT_EQ(link->inviter, c.read->inviter) << c.proves;
    EXPECT_EQ(link->name, c.read->name) << c.proves;
    // The rows carry no token, so its length is what can be checked here.
    EXPECT_EQ(link->token.size(), INVITE_TOKEN_BYTES) << c.proves;
  }
}

TEST_F(InlineCommands, JoiningAsksTheInviterAndOpensTheirChat) {
  Device& a = device("a");
  Device& b = device("b");
  use(a);
  // The answer is a JSON string, hence the quotes inside the expected text.
  EXPECT_EQ(join(link_from(b)), R"("Kitap Kulübü")");
  EXPECT_TRUE(arrives<pl::JoinRequest>(b, [&](const pl::JoinRequest& r) { return r.group == GROUP && r.token == TOKEN; }));
  auto inviter = store::load_contact(store(a), b.user());
  ASSERT_TRUE(inviter && *inviter) << "the inviter's conversation exists";
  // The name in the link belongs to the group, so it must not end up as the inviter's.
  EXPECT_FALSE((*inviter)->name);

  save_group(a, {&a, &b});
  EXPECT_EQ(join(link_from(b)), "error: zaten bu grubun üyesisin");
  // The user is still among the members here; it is the left flag alone that turns the refusal
  // into a new request.
  save_group(a, {&a, &b}, /*left=*/true);
  EXPECT_EQ(join(link_from(b)), R"("Kitap Kulübü")") << "a group left may be joined again";
  EXPECT_EQ(join("lumbrio://katil"), "error: geçersiz davet bağlantısı");
}

TEST_F(InlineCommands, UnregisteredAccountsListStoriesButNeitherReactNorJoin) {
  // This account is opened without going through device(), so it has no registration.
  activate(open("p"));
  start(command_table());
  EXPECT_EQ(answer("stories", ""), "[]");
  // There is no message "m1" either, but the answer is about the registration, so that is checked
  // before the message is looked up.
  EXPECT_EQ(react("m1", "null"), "error: kayıt yok");
  // A bare query without scheme or host is read as a link too: it gets past the reader and fails
  // on the registration.
  EXPECT_EQ(join("?g=" + GROUP + "&t=" + TOKEN + "&a=u1"), "error: kayıt yok");
  EXPECT_EQ(join("?g=" + GROUP), "error: geçersiz davet bağlantısı") << "the link is read first";
}

TEST_F(InlineCommands, DeletingCallRecordsRewritesTheLogAndTellsThePage) {
  Device& a = device("a");
  use(a);
  auto& calls = *account(*a.client).calls;
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(run(*a.client, client::calls::record_call(*a.client, calls, "u-p", "Gelen arama", false, std::nullopt)));
  auto log = client::calls::load_call_log(*a.client, calls);
  ASSERT_TRUE(log && log->size() == 2u);
  // Ids are made when a call is recorded, so the surviving one has to be read from the log.
  const std::string keep = (*log)[1].id;

  const auto told = [&] {
    const auto all = a.events->log.entries();
    return std::count_if(all.begin(), all.end(), [](const client::testing::Event& e) { return e.name == "calls"; });
  };
  // Taken after the two calls were recorded, so events from the setup do not count.
  const auto before = told();
  // The unknown id "none" is passed over, and the known one beside it is still deleted.
  EXPECT_EQ(answer("delete_call_records", R"({"ids":[")" + (*log)[0].id + R"(","none"]})"), "null");
  log = client::calls::load_call_log(*a.client, calls);
  ASSERT_TRUE(log && log->size() == 1u);
  EXPECT_EQ((*log)[0].id, keep);
  // An empty list means the whole log, not nothing: the one record left goes as well.
  EXPECT_EQ(answer("delete_call_records", R"({"ids":[]})"), "null");
  log = client::calls::load_call_log(*a.client, calls);
  EXPECT_TRUE(log && log->empty());
  // One "calls" event for each of the two commands.
  EXPECT_EQ(told(), before + 2);
}

TEST_F(InlineCommands, ForwardingSendsACopyToTheOtherChat) {
  Device& a = device("a");
  Device& b = device("b");
  use(a);
  save(a, message("m1", "u-elsewhere"));
  const std::string view = answer("forward_message", R"({"id":"m1","to":")" + b.user() + "\"}");
  // The answer describes the new copy and not the source: it lies in the target chat and is the
  // user's own, though "m1" was received from someone else.
  EXPECT_TRUE(holds(view, R"("conv":")" + b.user() + "\"")) << view;
  EXPECT_TRUE(holds(view, R"("fromMe":true)")) << view;
  EXPECT_TRUE(arrives<pl::Text>(b, [](const pl::Text& t) { return t.body == "merhaba"; }));
  EXPECT_EQ(answer("forward_message", R"({"id":"nope","to":")" + b.user() + "\"}"), "error: mesaj yok");
  save(a, message("sys", "u-elsewhere", "system"));
  EXPECT_EQ(answer("forward_message", R"({"id":"sys","to":")" + b.user() + "\"}"), "error: bu mesaj iletilemez");
}

}  // namespace
}  // namespace lumbrio::bridge::testing::inline_commands_test
