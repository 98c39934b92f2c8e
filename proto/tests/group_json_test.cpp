/*
 * Pins down the JSON form of a group state and its parts, for reading and for writing. Most tests
 * are tables whose rows hold a label, the input text and the expected result, which is either the
 * JSON written back or an error message. The rows go to expect_reads with the parse paths to try,
 * because stored text, buffered payloads and already parsed values can treat the same input
 * differently. Two tests go beyond the tables: one sends a fully filled state through a round
 * trip, and the last drives the field writers directly.
 */
#include "proto/group_json.h"

#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Designated initializers leave the members they skip at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumbrio::proto::group_json_test {
namespace {

using testing::expect_reads;
using testing::expect_round_trip;
using testing::PHOTO_REF_JSON;
using testing::photo_ref;
using testing::ReadCase;

// A stored group record and a group payload both carry the state.
constexpr auto STORED_AND_PAYLOAD = {json::Path::Text, json::Path::Buffered};

// A state whose required members are given, with `more` members after them.
std::string state_with(const std::string& more) {
  // `more` is pasted in just before the closing brace, so it has to bring its own leading comma,
  // as in `,"pins":[]`. Passing a key that is already there, such as `,"name":"m"`, is how the
  // repeated key row is made.
  return R"({"id":"g","name":"n","members":[],"version":1,"created_by":"u")" + more + "}";
}
// What state_with("") turns into once it is read and written back. The input has five keys, and
// the four booleans it leaves out are written as false, which makes nine. Optional fields and
// empty optional lists leave no trace, but the empty members list stays.
const std::string BARE_STATE =
    R"({"id":"g","name":"n","members":[],"only_admins_send":false,"only_admins_edit":false,"version":1,)"
    R"("created_by":"u","rules_pinned":false,"public":false})";

TEST(GroupState, WritesEveryBooleanAndLeavesOutWhatIsAbsentOrEmpty) {
  // The values sit on edges that a careless reader or writer would lose. The version is the
  // largest unsigned 64-bit number, which a double can't hold exactly, and some times are
  // negative. The first member has a rights object with nothing set, the second pin an empty `ch`,
  // and the second channel an empty viewers list, and all of these must survive as present.
  const GroupState full{
      .id = "g_1",
      .name = "Grup",
      .about = "a",
      .avatar = photo_ref(),
      .members = {{.user = "u1", .admin = true, .rights = AdminRights{}, .title = "Kurucu", .muted_until = -5},
                  {.user = "u2", .admin = false, .muted_until = 9}},
      .only_admins_send = true,
      .only_admins_edit = false,
      .version = 18446744073709551615ull,
      .created_by = "u1",
      .rules = "r",
      .rules_pinned = true,
      .pins = {{.id = "m1", .snippet = "s", .by = "u1", .ts = -3}, {.id = "m2", .ch = "", .snippet = "t", .by = "u2", .ts = 4}},
      .channels = {{.id = "c1", .name = "Genel"},
                   {.id = "c2", .name = "Duyuru", .kind = "announce", .viewers = std::vector<std::string>{},
                    .posters = std::vector<std::string>{"u1"}, .admins_only = true}},
      .invite = Invite{.token = "t"},
      .public_ = true,
      .banned = {"u9"},
  };
  // Keys come out in a fixed order. The first channel has no viewers or posters, so those keys are
  // missing, while its empty kind and false admins_only are still written. A mute of -5 is kept
  // because zero is the value that gets dropped.
  const std::string full_text =
      R"({"id":"g_1","name":"Grup","about":"a","avatar":)" + std::string(PHOTO_REF_JSON) +
      R"(,"members":[{"user":"u1","admin":true,"rights":{"members":false,"delete":false,"pin":false,"info":false,)"
      R"("mute":false,"channels":false,"invite":false,"promote":false},"title":"Kurucu","muted_until":-5},)"
      R"({"user":"u2","admin":false,"muted_until":9}],"only_admins_send":true,"only_admins_edit":false,)"
      R"("version":18446744073709551615,"created_by":"u1","rules":"r","rules_pinned":true,)"
      R"("pins":[{"id":"m1","snippet":"s","by":"u1","ts":-3},{"id":"m2","ch":"","snippet":"t","by":"u2","ts":4}],)"
      R"("channels":[{"id":"c1","name":"Genel","kind":"","admins_only":false},)"
      R"({"id":"c2","name":"Duyuru","kind":"announce","viewers":[],"posters":["u1"],"admins_only":true}],)"
      R"("invite":{"token":"t","approval":false},"public":true,"banned":["u9"]})";
  expect_round_trip(full, full_text, "every field");
  expect_round_trip(GroupState{.id = "g", .name = "n", .version = 1, .created_by = "u"}, BARE_STATE,
                    "nothing optional: nine keys");
}

TEST(GroupState, ReadsDefaultsAndRefusesNullWhereTheTablesDo) {
  // Null is accepted where the field is optional and then counts as absent. Lists, booleans and
  // numbers with a default refuse it, even though leaving the key out is fine. When several
  // required keys are missing, the error names the first in field order, so `{"members":[]}`
  // reports `id`. A fault inside a nested pin, channel, invite or picture fails the whole state
  // with the inner message.
  const ReadCase cases[] = {
      {"optionals given null", state_with(R"(,"about":null,"avatar":null,"rules":null,"invite":null)"), BARE_STATE},
      {"empty lists are not written back", state_with(R"(,"pins":[],"channels":[],"banned":[])"), BARE_STATE},
      {"unknown key is dropped", state_with(R"(,"colour":{"a":[1]})"), BARE_STATE},
      {"pins null", state_with(R"(,"pins":null)"), "invalid type: null, expected a sequence"},
      {"public null", state_with(R"(,"public":null)"), "invalid type: null, expected a boolean"},
      {"version null", R"({"id":"g","name":"n","members":[],"version":null,"created_by":"u"})",
       "invalid type: null, expected u64"},
      {"negative version", R"({"id":"g","name":"n","members":[],"version":-1,"created_by":"u"})",
       "invalid value: integer `-1`, expected u64"},
      {"fractional version", R"({"id":"g","name":"n","members":[],"version":1.5,"created_by":"u"})",
       "invalid type: floating point `1.5`, expected u64"},
      {"without members", R"({"id":"g","name":"n","version":1,"created_by":"u"})", "missing field `members`"},
      {"without several required names the first", R"({"members":[]})", "missing field `id`"},
      {"repeated key", state_with(R"(,"name":"m")"), "duplicate field `name`"},
      {"a bad pin fails the state", state_with(R"(,"pins":[{"id":"m","snippet":"s","ts":1}])"), "missing field `by`"},
      {"a bad channel fails the state", state_with(R"(,"channels":[{"id":"c"}])"), "missing field `name`"},
      {"a bad invite fails the state", state_with(R"(,"invite":{"approval":true})"), "missing field `token`"},
      {"a bad picture fails the state", state_with(R"(,"avatar":{"blob":""})"), "missing field `key`"},
  };
  for (const auto& c : cases) expect_reads<GroupState>(c, STORED_AND_PAYLOAD);
}

TEST(GroupMember, KeepsRightsAbsentOrPresentAndMutesByValue) {
  // The form an empty rights object takes when written. It can't be dropped as a default, because
  // an admin without a rights object holds every right, so leaving it out would turn no rights
  // into all of them.
  const std::string all_false =
      R"("rights":{"members":false,"delete":false,"pin":false,"info":false,"mute":false,"channels":false,)"
      R"("invite":false,"promote":false})";
  // A right missing from the object reads as false, but a right given as null is an error. A zero
  // mute means the same as no mute and is left out on writing. The delete right has the JSON key
  // "delete" although the C++ member is delete_, since the plain word is a keyword.
  const ReadCase cases[] = {
      {"rights and title null", R"({"user":"u","admin":true,"rights":null,"title":null})",
       R"({"user":"u","admin":true})"},
      {"empty rights stay present", R"({"user":"u","admin":true,"rights":{}})",
       R"({"user":"u","admin":true,)" + all_false + "}"},
      {"only the pin right", R"({"user":"u","admin":true,"rights":{"pin":true}})",
       R"({"user":"u","admin":true,"rights":{"members":false,"delete":false,"pin":true,"info":false,"mute":false,)"
       R"("channels":false,"invite":false,"promote":false}})"},
      {"the delete right under its own key", R"({"user":"u","admin":true,"rights":{"delete":true}})",
       R"({"user":"u","admin":true,"rights":{"members":false,"delete":true,"pin":false,"info":false,"mute":false,)"
       R"("channels":false,"invite":false,"promote":false}})"},
      {"a right given null", R"({"user":"u","admin":true,"rights":{"pin":null}})",
       "invalid type: null, expected a boolean"},
      {"zero mute is not written back", R"({"user":"u","admin":false,"muted_until":0})", R"({"user":"u","admin":false})"},
      {"mute null", R"({"user":"u","admin":false,"muted_until":null})", "invalid type: null, expected i64"},
      {"fractional mute", R"({"user":"u","admin":false,"muted_until":2.5})",
       "invalid type: floating point `2.5`, expected i64"},
      {"without admin", R"({"user":"u"})", "missing field `admin`"},
      {"admin null", R"({"user":"u","admin":null})", "invalid type: null, expected a boolean"},
  };
  for (const auto& c : cases) expect_reads<GroupMember>(c, STORED_AND_PAYLOAD);
}

TEST(AdminRights, CommandArgumentReadsLikeTheStoredForm) {
  // The text gives mute twice, first false and then true. On an already parsed value the later one
  // stands, so mute ends up true.
  const ReadCase c{"later key wins on a parsed value", R"({"pin":true,"mute":false,"mute":true})",
                   R"({"members":false,"delete":false,"pin":true,"info":false,"mute":true,"channels":false,)"
                   R"("invite":false,"promote":false})"};
  expect_reads<AdminRights>(c, {json::Path::Value});
  // The same text is an error on the other two paths, which still see both keys. Moving a read
  // from one path to another therefore changes which input is accepted.
  expect_reads<AdminRights>({"repeated key when stored", c.text, "duplicate field `mute`"}, STORED_AND_PAYLOAD);
}

TEST(Pin, ReadsChannelAndTimeAsGiven) {
  // A null channel reads as absent and an empty one stays empty, so the two remain distinct after
  // a round trip. The time -9223372036854775808 is the lowest signed 64-bit value and must come
  // back unchanged. Input keys may stand in any order, but output order is fixed.
  const ReadCase cases[] = {
      {"channel null", R"([{"id":"m","ch":null,"snippet":"s","by":"u","ts":1}])",
       R"([{"id":"m","snippet":"s","by":"u","ts":1}])"},
      {"empty channel is kept", R"([{"ts":1,"by":"u","snippet":"s","ch":"","id":"m"}])",
       R"([{"id":"m","ch":"","snippet":"s","by":"u","ts":1}])"},
      {"negative time", R"([{"id":"m","snippet":"s","by":"u","ts":-9223372036854775808}])",
       R"([{"id":"m","snippet":"s","by":"u","ts":-9223372036854775808}])"},
      {"time as a fraction", R"([{"id":"m","snippet":"s","by":"u","ts":1.5}])",
       "invalid type: floating point `1.5`, expected i64"},
      {"time as a text", R"([{"id":"m","snippet":"s","by":"u","ts":"1"}])",
       "invalid type: string \"1\", expected i64"},
      {"third pin without by fails the list",
       R"([{"id":"a","snippet":"s","by":"u","ts":1},{"id":"b","snippet":"s","by":"u","ts":1},)"
       R"({"id":"c","snippet":"s","ts":1}])",
       "missing field `by`"},
      {"snippet null", R"([{"id":"m","snippet":null,"by":"u","ts":1}])", "invalid type: null, expected a string"},
  };
  // Reading a whole vector shows that one bad element fails the list. The two good pins before the
  // one without `by` are not returned as a partial result.
  for (const auto& c : cases) expect_reads<std::vector<Pin>>(c, STORED_AND_PAYLOAD);
}

TEST(Invite, ReadsApprovalDefaultAndNullAsNone) {
  // Reads into an optional, so a bare null becomes no invite and is written back as null. The
  // token is taken as it stands, whatever its length or letters. Its form is checked by the group
  // rules, not here, so a parsed invite is not yet a valid one.
  const ReadCase cases[] = {
      {"without approval", R"({"token":"any length ş"})", R"({"token":"any length ş","approval":false})"},
      {"null invite is none", "null", "null"},
      {"without token", R"({"approval":true})", "missing field `token`"},
      {"approval null", R"({"token":"t","approval":null})", "invalid type: null, expected a boolean"},
  };
  for (const auto& c : cases) expect_reads<std::optional<Invite>>(c, STORED_AND_PAYLOAD);
}

TEST(Channel, KeepsAbsentAndEmptyListsApart) {
  const ReadCase cases[] = {
      {"only id and name", R"([{"name":"Genel","id":"c"}])", R"([{"id":"c","name":"Genel","kind":"","admins_only":false}])"},
      {"empty viewers are kept", R"([{"id":"c","name":"n","viewers":[]}])",
       R"([{"id":"c","name":"n","kind":"","viewers":[],"admins_only":false}])"},
      {"lists null", R"([{"id":"c","name":"n","viewers":null,"posters":null}])",
       R"([{"id":"c","name":"n","kind":"","admins_only":false}])"},
      {"unknown key", R"([{"id":"c","name":"n","topic":"x"}])", R"([{"id":"c","name":"n","kind":"","admins_only":false}])"},
      {"kind null", R"([{"id":"c","name":"n","kind":null}])", "invalid type: null, expected a string"},
      {"admins_only null", R"([{"id":"c","name":"n","admins_only":null}])", "invalid type: null, expected a boolean"},
      {"second channel without name fails the list", R"([{"id":"c","name":"n"},{"id":"d"}])", "missing field `name`"},
  };
  // Channels are also read from an already parsed value. No row repeats a key, which is the input
  // where that path gives another answer.
  for (const auto& c : cases) expect_reads<std::vector<Channel>>(c, {json::Path::Text, json::Path::Buffered, json::Path::Value});

  // An empty viewers list hides a channel from plain members, while a missing one leaves it open.
  // channels_equal has to see that difference, or closing a channel this way would pass for no
  // change.
  auto with_empty = json::from_json<std::vector<Channel>>(R"([{"id":"c","name":"n","viewers":[]}])");
  auto without = json::from_json<std::vector<Channel>>(R"([{"id":"c","name":"n"}])");
  // Stops the test before the results are dereferenced, should either parse fail.
  ASSERT_TRUE(with_empty && without);
  EXPECT_FALSE(channels_equal(*with_empty, *without));
}

// The contact view writes these members whole, where the state leaves them out.
TEST(GroupState, MemberWritersForViews) {
  // These writers add a key with its value to an object that is already open, so begin_object must
  // come first and end_object last.
  json::Writer w;
  w.begin_object();
  write_members_field(w, {{.user = "u", .admin = false}});
  // With nothing to write, the pins and channels writers still emit `[]` and the invite writer
  // emits null, so a view shows these keys in every case.
  write_pins_field(w, {});
  write_channels_field(w, {});
  write_invite_field(w, std::nullopt);
  // The nested state keeps its own rule and leaves out empty pins, channels and invite. One output
  // therefore holds both forms side by side.
  write_state_field(w, GroupState{.id = "g", .name = "n", .version = 1, .created_by = "u"});
  w.end_object();
  EXPECT_EQ(w.str(), R"({"members":[{"user":"u","admin":false}],"pins":[],"channels":[],"invite":null,"state":)" +
                         BARE_STATE + "}");
}

}  // namespace
}  // namespace lumbrio::proto::group_json_test
