// Membership, recipients and posting rights in group conversations, over
// group records stored with an offline account.
#include "apps/desktop/client/messaging/membership.h"

#include "apps/desktop/client/people/tests/offline_account.h"

namespace lumbrio::client::testing::membership_test {
namespace {

using messaging::ChannelPost;
using messaging::Recipients;

// The form of a group id: "g_" and 32 hex digits.
const std::string GROUP = "g_0123456789abcdef0123456789abcdef";
const std::string A = "u-x";
const std::string B = "u-y";

// A muted_until of 0 lies in the past of the clock, so a member is not muted unless a test asks
// for it.
proto::GroupMember member(const std::string& user, bool admin = false, std::int64_t muted_until = 0) {
  proto::GroupMember m;
  m.user = user;
  m.admin = admin;
  m.muted_until = muted_until;
  return m;
}

store::Contact group_record(const std::string& id, std::vector<proto::GroupMember> members) {
  store::Contact c;
  c.user_id = id;
  c.name = "Ekip";
  // The group part is optional and has to be created before its state can be filled; without it
  // the record would be a plain contact.
  c.group.emplace();
  c.group->state.id = id;
  c.group->state.name = "Ekip";
  c.group->state.members = std::move(members);
  return c;
}

proto::Channel channel(const std::string& id, const std::string& kind = "text", bool admins_only = false) {
  proto::Channel c;
  c.id = id;
  c.name = id;
  c.kind = kind;
  c.admins_only = admins_only;
  return c;
}

// What check_channel_post answered, as comparable text.
std::string outcome(const Result<ChannelPost>& r) {
  // Refusals and answers become one line, so a table can hold them as strings. Absent recipients
  // read "none", which keeps a one-to-one conversation apart from an empty list, where nothing
  // follows the colon.
  if (!r) return "error: " + r.error().text();
  std::string out = "recipients:";
  if (!r->recipients) out += " none";
  else
    for (const auto& id : *r->recipients) out += " " + id;
  out += r->channel ? " channel: " + *r->channel : " channel: none";
  return out;
}

class MembershipTest : public OfflineAccountTest {};

TEST_F(MembershipTest, RecipientsAreOtherMembersInOrderThenSelf) {
  const std::string upper = "g_0123456789ABCDEF0123456789ABCDEF";
  // The user is stored between the others to show that the own id is moved to the end: [A, me, B]
  // gives A, B, me. The upper-case hex digits show that either case makes a group id.
  save(group_record(upper, {member(A), member(me()), member(B)}));
  auto list = messaging::group_recipients(*client_, upper);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::optional<Recipients>(Recipients{A, B, me()})));
  auto state = messaging::load_group_as_member(*client_, upper);
  ASSERT_TRUE(state);
  // The id comes back as it was stored, not lowered.
  EXPECT_EQ(state->id, upper);
}

TEST_F(MembershipTest, IdsThatAreNotGroupIdsAreOneToOne) {
  // Each id breaks the form in one place: a capital G, a last digit that is not hex, and 31 digits
  // instead of 32.
  for (const std::string id : {"G_0123456789abcdef0123456789abcdef", "g_0123456789abcdef0123456789abcdez",
                               "g_0123456789abcdef0123456789abcde"}) {
    // The record does carry a group with the user in it, so the empty answers below come from the
    // form of the id and not from missing data.
    save(group_record(id, {member(me())}));
    auto list = messaging::group_recipients(*client_, id);
    ASSERT_TRUE(list) << id;
    EXPECT_FALSE(*list) << id;
    auto info = messaging::load_group(*client_, id);
    ASSERT_TRUE(info) << id;
    EXPECT_FALSE(*info) << id;
    // The channel name is dropped along with the recipients: in a one-to-one conversation "c1" is
    // not even looked up.
    EXPECT_EQ(outcome(messaging::check_channel_post(*client_, id, "c1")), "recipients: none channel: none") << id;
    // What load_group reports as a success without a group is an error here, because this call
    // promises a group.
    EXPECT_EQ(messaging::load_group_as_member(*client_, id).error().text(), "grup bulunamadı") << id;
  }
}

TEST_F(MembershipTest, PostingRightsAndTheirOrder) {
  // The mute cases sit right on this moment: now + 1 is still muted and now itself is over, so the
  // clock must not move before the checks run.
  const std::int64_t now = clock_->now_ms();
  struct Case {
    std::string what;
    std::function<void(store::Contact&)> shape;  // on a group of [A, me, B]
    std::optional<std::string> ch;
    std::string expected;
  };
  // The own id is "u-a" and the user is members[1], which the shapes below rely on. Where a shape
  // meets two refusals at once, the expected text shows which is tested first.
  const std::vector<Case> cases = {
      {"a plain member posts to everyone", {}, std::nullopt, "recipients: u-x u-y u-a channel: none"},
      {"left beats membership", [](store::Contact& c) { c.group->left = true; }, std::nullopt,
       "error: bu grubun üyesi değilsin"},
      {"not listed", [](store::Contact& c) { c.group->state.members.erase(c.group->state.members.begin() + 1); },
       std::nullopt, "error: bu grubun üyesi değilsin"},
      {"muted until later",
       [&](store::Contact& c) { c.group->state.members[1].muted_until = now + 1; }, std::nullopt,
       "error: bu grupta sessize alındın"},
      {"a mute ending now is over", [&](store::Contact& c) { c.group->state.members[1].muted_until = now; },
       std::nullopt, "recipients: u-x u-y u-a channel: none"},
      {"only admins send",
       [](store::Contact& c) { c.group->state.only_admins_send = true; }, std::nullopt,
       "error: bu grupta yalnızca yöneticiler mesaj gönderebilir"},
      {"muted comes before only admins",
       [&](store::Contact& c) {
         // Either line alone would refuse the post; with both set, the answer has to be the mute.
         c.group->state.only_admins_send = true;
         c.group->state.members[1].muted_until = now + 1;
       },
       std::nullopt, "error: bu grupta sessize alındın"},
      {"an admin is never muted and may send where only admins do",
       [&](store::Contact& c) {
         // Both obstacles of the case above, now for an admin: neither the running mute nor the
         // admins-only rule may stop the post.
         c.group->state.only_admins_send = true;
         c.group->state.members[1] = member(me(), true, now + 1);
       },
       std::nullopt, "recipients: u-x u-y u-a channel: none"},
      {"an empty channel name is the main conversation", {}, "", "recipients: u-x u-y u-a channel: none"},
      {"a channel in a group without channels", {}, "c1", "error: kanal bulunamadı"},
      {"the general refusal comes before the channel's",
       [](store::Contact& c) { c.group->state.only_admins_send = true; }, "c1",
       "error: bu grupta yalnızca yöneticiler mesaj gönderebilir"},
      {"an announce channel is for admins",
       [](store::Contact& c) { c.group->state.channels = {channel("c1", "announce")}; }, "c1",
       "error: bu kanala yazma iznin yok"},
      {"a text channel reaches everyone",
       [](store::Contact& c) { c.group->state.channels = {channel("c1")}; }, "c1",
       "recipients: u-x u-y u-a channel: c1"},
      {"an admins-only channel reaches admins, the own id tested too",
       [&](store::Contact& c) {
         // A and the user are admins and B is not, so of [A, me, B] only B is dropped, leaving u-x
         // and then u-a.
         c.group->state.channels = {channel("c1", "text", true)};
         c.group->state.members = {member(A, true), member(me(), true), member(B)};
       },
       "c1", "recipients: u-x u-a channel: c1"},
  };
  for (const auto& c : cases) {
    // Built afresh for each case and saved under the same id, so no shape carries over into the
    // next case.
    store::Contact record = group_record(GROUP, {member(A), member(me()), member(B)});
    if (c.shape) c.shape(record);
    save(record);
    EXPECT_EQ(outcome(messaging::check_channel_post(*client_, GROUP, c.ch)), c.expected) << c.what;
    // check_can_send is given no channel, so it must pass where only the channel refuses. Those
    // refusals are told apart by the word "kanal": "kanal bulunamadı" expects check_can_send to
    // succeed, "bu grupta sessize alındın" expects it to fail. A general refusal containing that
    // word would be misread here.
    const bool refused_before_channel = c.expected.starts_with("error") && c.expected.find("kanal") == std::string::npos;
    EXPECT_EQ(messaging::check_can_send(*client_, GROUP).has_value(), !refused_before_channel) << c.what;
  }
}

TEST_F(MembershipTest, ChannelRecipientsDropTheSelfWhoMayNotView) {
  // Only A is an admin, so the admins-only channel leaves A alone. The own id is not added
  // regardless, and the user who may not view the channel still gets a list instead of a refusal.
  store::Contact record = group_record(GROUP, {member(A, true), member(me()), member(B)});
  record.group->state.channels = {channel("c1", "text", true)};
  save(record);
  auto list = messaging::channel_recipients(*client_, GROUP, "c1");
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::optional<Recipients>(Recipients{A})));
  // Without a channel the list is the whole group's, in the order group_recipients gives.
  auto everyone = messaging::channel_recipients(*client_, GROUP, std::nullopt);
  ASSERT_TRUE(everyone);
  EXPECT_EQ(*everyone, (std::optional<Recipients>(Recipients{A, B, me()})));
}

TEST_F(MembershipTest, MissingGroupAndPeers) {
  // A well-formed group id without a record is an error, unlike an id of another form, which is a
  // one-to-one conversation and succeeds.
  EXPECT_EQ(messaging::group_recipients(*client_, GROUP).error().text(), "grup bulunamadı");
  EXPECT_EQ(messaging::load_group_as_member(*client_, GROUP).error().text(), "grup bulunamadı");
  EXPECT_TRUE(messaging::check_can_send(*client_, A)) << "a peer without a record";
  store::Contact blocked;
  blocked.user_id = B;
  blocked.blocked = true;
  save(blocked);
  // The block is tested for one-to-one conversations too, and check_channel_post below has to pass
  // on the same refusal.
  EXPECT_EQ(messaging::check_can_send(*client_, B).error().text(), "engellediğin kişiye mesaj gönderemezsin");
  EXPECT_EQ(outcome(messaging::check_channel_post(*client_, B, std::nullopt)),
            "error: engellediğin kişiye mesaj gönderemezsin");
}

TEST_F(MembershipTest, WithoutIdentityThereIsNoMembership) {
  // This client has no account and no group record. The answer is the missing account and not
  // "grup bulunamadı", so the identity is tested first.
  auto unregistered = open("b");
  EXPECT_EQ(messaging::group_recipients(*unregistered, GROUP).error().text(), "kayıt yok");
  EXPECT_EQ(messaging::check_can_send(*unregistered, GROUP).error().text(), "kayıt yok");
}

TEST_F(MembershipTest, SenderMustBeAMemberToo) {
  store::Contact record = group_record(GROUP, {member(A), member(me())});
  save(record);
  struct Case {
    std::string what, me, sender;
    bool found;
  };
  // The group holds A and the user but not B. The user's id is an argument, so the last case can
  // pass B as the user without a second account.
  for (const Case& c : std::vector<Case>{{"both members", me(), A, true},
                                         {"a stranger sends", me(), B, false},
                                         {"the user is not listed", B, A, false}}) {
    auto info = messaging::load_group_for_sender(*client_, c.me, c.sender, GROUP);
    // A sender or user outside the group is a success without a group, not an error; only the
    // inner optional differs between the cases.
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->has_value(), c.found) << c.what;
  }
  // The member list still names both, so the flag alone has to make the group unavailable.
  record.group->left = true;
  save(record);
  auto left = messaging::load_group_for_sender(*client_, me(), A, GROUP);
  ASSERT_TRUE(left);
  EXPECT_FALSE(*left) << "left";
  // The conversation id is a peer's here, which gives no group and no error.
  auto one_to_one = messaging::load_group_for_sender(*client_, me(), A, A);
  ASSERT_TRUE(one_to_one);
  EXPECT_FALSE(*one_to_one);
}

// On a payload from the user's own device the target is the conversation itself. A peer's
// one-to-one payload is filed under its sender whatever target it names, so "u-x" naming "u-z"
// lands in "u-x". A group id means the same on both sides and is kept.
TEST(IncomingConvId, NamesTheConversationOfAPayload) {
  struct Case {
    std::string what;
    bool from_self;
    std::string target, expected;
  };
  for (const Case& c : std::vector<Case>{
           {"own device, one-to-one", true, "u-z", "u-z"},
           {"own device, group", true, GROUP, GROUP},
           {"peer, group", false, GROUP, GROUP},
           {"peer naming a third user", false, "u-z", "u-x"},
       })
    EXPECT_EQ(messaging::incoming_conv_id(c.from_self, "u-x", c.target), c.expected) << c.what;
}

}  // namespace
}  // namespace lumbrio::client::testing::membership_test
