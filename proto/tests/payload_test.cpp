/*
 * Pins the JSON of the payload kinds and call signals as whole strings, so the order of members
 * and the choice to leave one out count as much as the values. Two tables of built values go
 * through expect_round_trip, which writes each value and reads its text back by the text path and
 * the value path. A third table starts from texts instead, and reread turns each into its
 * rewritten form or its error message. The builders and constants at the top come in pairs, a
 * value and its text, and the two halves of a pair have to change together.
 */
#include "proto/payload.h"

#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>

// Designated initializers leave the members they skip at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumbrio::proto {
namespace {

using testing::expect_round_trip;
using testing::PHOTO_REF_JSON;
using testing::photo_ref;
using testing::ReadCase;
using testing::reread;

// A std::string copy of the shared view, because the rows join it to literals with + and cut it
// with substr.
const std::string PHOTO(PHOTO_REF_JSON);

// Sets only some members. The others keep their defaults, and SMALL_GROUP shows that the false
// flags among them are written out all the same.
GroupState small_group() {
  return {.id = "g_1", .name = "G", .members = {{.user = "u1", .admin = true}}, .version = 1, .created_by = "u1"};
}
// The exact text of small_group(), in the order the writer uses. A new member that is written by
// default has to be added here too, or the group_update row fails.
const std::string SMALL_GROUP =
    R"({"id":"g_1","name":"G","members":[{"user":"u1","admin":true}],"only_admins_send":false,)"
    R"("only_admins_edit":false,"version":1,"created_by":"u1","rules_pinned":false,"public":false})";

// Each participant is filled by position, user first and device second, as ROOM_OF_TWO spells out.
// The offer, invite and roster rows share this room.
Room room_of_two() {
  return {.participants = {{"u1", "d1"}, {"u2", "d2"}}, .group = "g_1", .video = true};
}
const std::string ROOM_OF_TWO =
    R"({"participants":[{"user":"u1","device":"d1"},{"user":"u2","device":"d2"}],"group":"g_1","video":true})";

// Wraps a signal in a call payload with the fixed id c9, which is why every expected text of a
// call row holds "call_id":"c9".
Payload call(CallSignal s) { return payload::Call{.call_id = "c9", .signal = std::move(s)}; }

// One row of a writing table: `what` labels a failure, and `value` and `text` must turn into each
// other exactly. As `value` is a Payload, a row can give any kind directly and let it convert.
struct Row {
  const char* what;
  Payload value;
  std::string text;
};

TEST(Payload, EveryKindAndSignalHasItsExactText) {
  // The same picture with one more flag set. PHOTO has no sticker member, so a false flag is left
  // out of the text and a true one is written after the height.
  FileRef sticker = photo_ref();
  sticker.sticker = true;
  // Several rows sit on the edge of a range: choices 0 and 255 are the ends of a u8, secs
  // 4294967295 is the largest u32, and a ts of -7 shows that times are signed. A ttl of 0 is
  // written because it is set, which is not the same as absent. The pack row drops the closing
  // brace of PHOTO with substr, then appends the sticker flag and a new brace.
  const Row rows[] = {
      {"text with every field",
       payload::Text{.id = "m1", .to = "u2", .body = "hi", .ts = 5, .reply = Reply{"m0", "u2", "yo"}, .ttl = 0,
                     .ch = "c1", .x = TextExtra{.mentions = {"u3"}}},
       R"({"k":"text","id":"m1","to":"u2","body":"hi","ts":5,"reply":{"id":"m0","author":"u2","snippet":"yo"},)"
       R"("ttl":0,"ch":"c1","x":{"mentions":["u3"]}})"},
      {"vote", payload::Vote{.to = "g_1", .id = "m1", .choices = {0, 255}, .close = true},
       R"({"k":"vote","to":"g_1","id":"m1","choices":[0,255],"close":true})"},
      {"timer", payload::Timer{.to = "u2", .secs = 4294967295u}, R"({"k":"timer","to":"u2","secs":4294967295})"},
      {"opened", payload::Opened{.to = "u2", .id = "m1"}, R"({"k":"opened","to":"u2","id":"m1"})"},
      {"picture story", payload::Story{.id = "s1", .file = photo_ref(), .caption = "cap", .ts = 7},
       R"({"k":"story","id":"s1","file":)" + PHOTO + R"(,"caption":"cap","ts":7})"},
      {"text story", payload::Story{.id = "s2", .text = "hey", .bg = "#112233", .ts = -7},
       R"({"k":"story","id":"s2","text":"hey","bg":"#112233","ts":-7})"},
      {"story_view", payload::StoryView{.id = "s1"}, R"({"k":"story_view","id":"s1"})"},
      {"story_delete", payload::StoryDelete{.ids = {"s1", "s2"}}, R"({"k":"story_delete","ids":["s1","s2"]})"},
      {"delete", payload::Delete{.to = "u2", .ids = {"m1"}}, R"({"k":"delete","to":"u2","ids":["m1"]})"},
      {"edit", payload::Edit{.to = "u2", .id = "m1", .body = "yeni \"metin\""},
       R"({"k":"edit","to":"u2","id":"m1","body":"yeni \"metin\""})"},
      {"react", payload::React{.to = "u2", .id = "m1", .emoji = "👍"},
       R"({"k":"react","to":"u2","id":"m1","emoji":"👍"})"},
      {"typing in a group", payload::Typing{.to = "g_1"}, R"({"k":"typing","to":"g_1"})"},
      {"group_update", payload::GroupUpdate{.state = small_group()}, R"({"k":"group_update","state":)" + SMALL_GROUP + "}"},
      {"clear_chat", payload::ClearChat{.to = "u2", .until = 9, .remove = true},
       R"({"k":"clear_chat","to":"u2","until":9,"remove":true})"},
      {"profile", payload::Profile{.name = "Ayşe", .about = "a", .avatar = photo_ref(), .presence = "p1"},
       R"({"k":"profile","name":"Ayşe","about":"a","avatar":)" + PHOTO + R"(,"presence":"p1"})"},
      {"receipt", payload::Receipt{.ids = {"m1", "m2"}, .read = true},
       R"({"k":"receipt","ids":["m1","m2"],"read":true})"},
      {"pack", payload::Pack{.id = "m2", .to = "u2", .ts = 3, .pack = {"p1", "Kediler", {sticker}}},
       R"({"k":"pack","id":"m2","to":"u2","ts":3,"pack":{"id":"p1","name":"Kediler","items":[)" +
           PHOTO.substr(0, PHOTO.size() - 1) + R"(,"sticker":true}]}})"},
      {"session_reset", payload::SessionReset{}, R"({"k":"session_reset"})"},
      {"call with an offer", call(call_signal::Offer{.sdp = "v=0", .video = true, .room = room_of_two()}),
       R"({"k":"call","call_id":"c9","signal":{"s":"offer","sdp":"v=0","video":true,"room":)" + ROOM_OF_TWO + "}}"},
      {"file with every field",
       payload::File{.id = "m3", .to = "u2", .file = photo_ref(), .caption = "c", .ts = 4, .ttl = 60, .once = true,
                     .ch = "c1"},
       R"({"k":"file","id":"m3","to":"u2","file":)" + PHOTO + R"(,"caption":"c","ts":4,"ttl":60,"once":true,"ch":"c1"})"},
      {"refused", payload::Refused{.ids = {"m1"}, .kind = "groups", .group = "g_1"},
       R"({"k":"refused","ids":["m1"],"kind":"groups","group":"g_1"})"},
      {"join_request", payload::JoinRequest{.group = "g_1", .token = "0f"},
       R"({"k":"join_request","group":"g_1","token":"0f"})"},
      // The other six signals, inside the payload that carries them.
      {"answer", call(call_signal::Answer{.sdp = "v=0"}),
       R"({"k":"call","call_id":"c9","signal":{"s":"answer","sdp":"v=0"}})"},
      {"ice", call(call_signal::Ice{.candidates = {"candidate:1", "candidate:2"}}),
       R"({"k":"call","call_id":"c9","signal":{"s":"ice","candidates":["candidate:1","candidate:2"]}})"},
      {"hangup", call(call_signal::Hangup{.reason = "busy"}),
       R"({"k":"call","call_id":"c9","signal":{"s":"hangup","reason":"busy"}})"},
      {"invite", call(call_signal::Invite{.video = false, .room = room_of_two()}),
       R"({"k":"call","call_id":"c9","signal":{"s":"invite","video":false,"room":)" + ROOM_OF_TWO + "}}"},
      {"roster", call(call_signal::Roster{.room = room_of_two(), .ended = true}),
       R"({"k":"call","call_id":"c9","signal":{"s":"roster","room":)" + ROOM_OF_TWO + R"(,"ended":true}})"},
      {"state", call(call_signal::State{.muted = true, .video = true, .screen = true}),
       R"({"k":"call","call_id":"c9","signal":{"s":"state","muted":true,"video":true,"screen":true}})"},
  };
  // An ASSERT that fails inside expect_round_trip returns from that helper only, so the remaining
  // rows still run and `what` tells which of them failed.
  for (const auto& r : rows) expect_round_trip(r.value, r.text, r.what);
}

// A default value does not decide by itself whether a member is written; the rule belongs to the
// member. The rows here hold the values at which the two outcomes differ: false flags, empty lists
// and unset optionals.
TEST(Payload, WritesOrLeavesOutEachMemberAsPeersExpect) {
  // Compare the false flags: `close` and `once` disappear, while `multi`, `remove`, `read`,
  // `ended`, `screen` and `video` are written. Unset optionals such as `ttl` or `caption`
  // disappear too, but an unset `emoji` becomes null, which is how a withdrawn reaction is told.
  // Empty `ids`, `choices` and `candidates` stay as [], and an empty TextExtra stays as {}.
  const Row rows[] = {
      {"bare text has exactly k, id, to, body and ts", payload::Text{.id = "m", .to = "u", .body = "", .ts = -1},
       R"({"k":"text","id":"m","to":"u","body":"","ts":-1})"},
      {"empty extras are still an object",
       payload::Text{.id = "m", .to = "u", .body = "b", .ts = 1, .x = TextExtra{}},
       R"({"k":"text","id":"m","to":"u","body":"b","ts":1,"x":{}})"},
      {"poll multi and plan video are written when false",
       payload::Text{.id = "m",
                     .to = "u",
                     .body = "?",
                     .ts = 1,
                     .x = TextExtra{.preview = LinkPreview{.url = "https://a"},
                                    .poll = Poll{.options = {"a", "b"}},
                                    .plan = CallPlan{.at = -5}}},
       R"({"k":"text","id":"m","to":"u","body":"?","ts":1,"x":{"preview":{"url":"https://a"},)"
       R"("poll":{"options":["a","b"],"multi":false},"plan":{"at":-5,"video":false}}})"},
      {"reaction withdrawn writes emoji null", payload::React{.to = "u", .id = "m"},
       R"({"k":"react","to":"u","id":"m","emoji":null})"},
      {"open vote has no close", payload::Vote{.to = "u", .id = "m"}, R"({"k":"vote","to":"u","id":"m","choices":[]})"},
      {"file without extras has no once", payload::File{.id = "m", .to = "u", .file = photo_ref(), .ts = 1},
       R"({"k":"file","id":"m","to":"u","file":)" + PHOTO + R"(,"ts":1})"},
      {"clear_chat writes remove false", payload::ClearChat{.to = "u", .until = 0},
       R"({"k":"clear_chat","to":"u","until":0,"remove":false})"},
      {"delivery receipt writes read false and empty ids", payload::Receipt{},
       R"({"k":"receipt","ids":[],"read":false})"},
      {"empty id lists are written", payload::Delete{.to = "u"}, R"({"k":"delete","to":"u","ids":[]})"},
      {"refused without ids", payload::Refused{.kind = "messages"}, R"({"k":"refused","ids":[],"kind":"messages"})"},
      {"one-to-one typing is k alone", payload::Typing{}, R"({"k":"typing"})"},
      {"profile hidden by privacy rules", payload::Profile{.name = "A"}, R"({"k":"profile","name":"A"})"},
      {"offer without room", call(call_signal::Offer{.sdp = "s", .video = false}),
       R"({"k":"call","call_id":"c9","signal":{"s":"offer","sdp":"s","video":false}})"},
      {"roster ended false and room without group",
       call(call_signal::Roster{.room = {.participants = {}, .video = false}}),
       R"({"k":"call","call_id":"c9","signal":{"s":"roster","room":{"participants":[],"video":false},"ended":false}})"},
      {"state screen false", call(call_signal::State{.muted = true, .video = false}),
       R"({"k":"call","call_id":"c9","signal":{"s":"state","muted":true,"video":false,"screen":false}})"},
      {"empty candidates", call(call_signal::Ice{}), R"({"k":"call","call_id":"c9","signal":{"s":"ice","candidates":[]}})"},
  };
  // The comparison is of whole strings, so a member written needlessly fails a row just as a
  // missing one does. Reading the shorter text back must also restore the defaults that were left
  // out.
  for (const auto& r : rows) expect_round_trip(r.value, r.text, r.what);
}

// The list an unknown kind is answered with: 21 names in the order that kind_index counts, from
// `text` at 0 to `join_request` at 20. A new kind has to be added here at its own place.
const std::string KINDS =
    "one of `text`, `vote`, `timer`, `opened`, `story`, `story_view`, `story_delete`, `delete`, `edit`, `react`, "
    "`typing`, `group_update`, `clear_chat`, `profile`, `receipt`, `pack`, `session_reset`, `call`, `file`, "
    "`refused`, `join_request`";

// Absent and null are separate cases. An optional such as `reply` or `ttl` takes null as absent,
// but `close`, `once` and the `ids` of a refusal may be missing and still refuse null. `remove`
// and `read` are always written, and a text without them is refused rather than read as false.
TEST(Payload, ReadsMissingNullAndDefaultsByTheTables) {
  // An `expect` that starts with a brace is the rewritten payload; the others are error messages.
  // Faults in a member's value come without a position, while faults of the kind itself, or of the
  // text as a whole, carry one. Columns count from 1 and point at the last byte read: in
  // {"k":"Text"} the value opens at column 6 and its closing quote is column 11. In the row with
  // two kinds, column 17 is the closing quote of the second key.
  const ReadCase cases[] = {
      {"reaction without emoji", R"({"k":"react","to":"u","id":"m"})", R"({"k":"react","to":"u","id":"m","emoji":null})"},
      {"reaction with emoji null", R"({"k":"react","to":"u","id":"m","emoji":null})",
       R"({"k":"react","to":"u","id":"m","emoji":null})"},
      {"vote without close is open", R"({"k":"vote","to":"u","id":"m","choices":[1]})",
       R"({"k":"vote","to":"u","id":"m","choices":[1]})"},
      {"vote close null", R"({"k":"vote","to":"u","id":"m","choices":[],"close":null})",
       "invalid type: null, expected a boolean"},
      {"file once null", R"({"k":"file","id":"m","to":"u","file":)" + PHOTO + R"(,"ts":1,"once":null})",
       "invalid type: null, expected a boolean"},
      {"refused without ids", R"({"k":"refused","kind":"messages"})", R"({"k":"refused","ids":[],"kind":"messages"})"},
      {"refused ids null", R"({"k":"refused","ids":null,"kind":"messages"})", "invalid type: null, expected a sequence"},
      {"receipt ids are required", R"({"k":"receipt","read":true})", "missing field `ids`"},
      {"clear_chat without remove", R"({"k":"clear_chat","to":"u","until":1})", "missing field `remove`"},
      {"receipt without read", R"({"k":"receipt","ids":[]})", "missing field `read`"},
      {"optional members given null", R"({"k":"text","id":"m","to":"u","body":"b","ts":1,"reply":null,"ttl":null,)"
                                      R"("ch":null,"x":null})",
       R"({"k":"text","id":"m","to":"u","body":"b","ts":1})"},
      {"typing with to before k", R"({"to":"g_1","k":"typing"})", R"({"k":"typing","to":"g_1"})"},
      {"session_reset ignores other members", R"({"x":1,"k":"session_reset","to":{"a":[]}})", R"({"k":"session_reset"})"},
      {"unknown key is dropped", R"({"k":"vote","to":"u","id":"m","choices":[],"x":{"mentions":[]}})",
       R"({"k":"vote","to":"u","id":"m","choices":[]})"},
      {"several required missing names the first", R"({"k":"text","ts":1})", "missing field `id`"},
      {"choice beyond u8", R"({"k":"vote","to":"u","id":"m","choices":[256]})",
       "invalid value: integer `256`, expected u8"},
      {"negative choice", R"({"k":"vote","to":"u","id":"m","choices":[-1]})", "invalid value: integer `-1`, expected u8"},
      {"secs beyond u32", R"({"k":"timer","to":"u","secs":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"fractional ts", R"({"k":"text","id":"m","to":"u","body":"b","ts":1.0})",
       "invalid type: floating point `1.0`, expected i64"},
      {"repeated field", R"({"k":"edit","to":"a","id":"m","body":"x","to":"b"})", "duplicate field `to`"},
      {"fault inside the file ref", R"({"k":"file","id":"m","to":"u","ts":1,"file":{"blob":"","key":"","nonce":"",)"
                                    R"("sha256":"","size":0,"name":""}})",
       "missing field `mime`"},
      {"fault inside the group state", R"({"k":"group_update","state":{"id":"g","name":"n","version":1,"created_by":"u"}})",
       "missing field `members`"},
      {"fault inside the sticker pack", R"({"k":"pack","id":"m","to":"u","ts":1,"pack":{"id":"p","name":"n"}})",
       "missing field `items`"},
      {"kind in capitals", R"({"k":"Text"})", "unknown variant `Text`, expected " + KINDS + " at line 1 column 11"},
      {"kind shouted", R"({"k":"TEXT"})", "unknown variant `TEXT`, expected " + KINDS + " at line 1 column 11"},
      {"empty kind", R"({"k":""})", "unknown variant ``, expected " + KINDS + " at line 1 column 7"},
      {"kind as a number", R"({"k":0})", "invalid type: integer `0`, expected variant identifier at line 1 column 6"},
      {"empty object", "{}", "missing field `k` at line 1 column 2"},
      {"two kinds", R"({"k":"typing","k":"typing"})", "duplicate field `k` at line 1 column 17"},
      {"not an object", "[]", "invalid type: sequence, expected internally tagged enum Payload at line 1 column 2"},
      {"a second value after the payload", R"({"k":"typing"} {})", "trailing characters at line 1 column 16"},
  };
  // reread gives one string for success and failure alike, so a text that is wrongly accepted
  // shows its rewritten form in the failure. Nothing strips positions here, so a message that
  // gains or loses one fails its row.
  for (const auto& c : cases) EXPECT_EQ(reread<Payload>(c.text), c.expect) << c.what;
}

// The two paths differ on purpose over a repeated key, so a caller that changes path also changes
// which texts it accepts.
TEST(Payload, ValuePathTakesTheLaterOfRepeatedKeys) {
  const std::string text = R"({"k":"edit","to":"a","id":"m","body":"old","body":"new"})";
  // On the text path, the default of reread, the second `body` is an error even though either
  // value alone would do.
  EXPECT_EQ(reread<Payload>(text), "duplicate field `body`");
  // On the value path the later `body` replaces the earlier one, and the rewritten text holds
  // "new" once.
  EXPECT_EQ(reread<Payload>(text, json::Path::Value), R"({"k":"edit","to":"a","id":"m","body":"new"})");
}

// Three fixed points, the first kind, one in the middle and the last, catch a kind that is
// inserted, removed or moved across them. A kind added before `group_update` would shift both 11
// and 20.
TEST(Payload, KindIndexFollowsTheDeclaredOrder) {
  EXPECT_EQ(kind_index(payload::Text{}), 0u);
  EXPECT_EQ(kind_index(payload::GroupUpdate{}), 11u);
  EXPECT_EQ(kind_index(payload::JoinRequest{}), 20u);
}

}  // namespace
}  // namespace lumbrio::proto
