/*
 * Checks how call signals are read and written as JSON. A table of documents runs through the
 * parsed-value path and the buffered path, and each row expects either the signal written back as
 * JSON or an exact error text. Separate tests cover repeated keys, where the two paths differ, the
 * signal written as a member of a larger object, and the entry point for command arguments.
 */
#include "proto/call_signal.h"

#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::proto {
namespace {

using testing::ReadCase;
using testing::reread;

// The order matters, since the unknown-variant error lists the names in exactly this sequence.
const std::string SIGNALS = "one of `offer`, `answer`, `ice`, `hangup`, `invite`, `roster`, `state`";
// Serves as input and as expected output, so it must keep the writer's key order and spacing. It
// has no group, because an empty group is not written.
const std::string ROOM = R"({"participants":[{"user":"u","device":"d"}],"video":true})";

// Signals arrive as a command argument (a parsed value) or inside a call payload
// (a buffered object); both must accept and refuse the same documents.
TEST(CallSignal, ReadsTheSameOnTheValueAndBufferedPaths) {
  // Each row holds a label, the input and the outcome. Null is judged by the field: an offer drops
  // a null room, since room is optional there, while invite and roster need one and refuse it. The
  // flags differ as well: a missing ended or screen reads as false, but a missing video is an
  // error. The tag may stand anywhere in the input and is written first.
  const ReadCase cases[] = {
      {"offer with room null", R"({"s":"offer","sdp":"x","video":true,"room":null})",
       R"({"s":"offer","sdp":"x","video":true})"},
      {"tag last", R"({"sdp":"x","video":false,"s":"offer"})", R"({"s":"offer","sdp":"x","video":false})"},
      {"invite without room", R"({"s":"invite","video":true})", "missing field `room`"},
      {"invite with room null", R"({"s":"invite","video":true,"room":null})",
       "invalid type: null, expected struct Room"},
      {"roster with room null", R"({"s":"roster","room":null})", "invalid type: null, expected struct Room"},
      {"invite without video", R"({"s":"invite","room":)" + ROOM + "}", "missing field `video`"},
      {"roster without ended", R"({"s":"roster","room":)" + ROOM + "}",
       R"({"s":"roster","room":)" + ROOM + R"(,"ended":false})"},
      {"state without screen", R"({"s":"state","muted":false,"video":true})",
       R"({"s":"state","muted":false,"video":true,"screen":false})"},
      {"state without video", R"({"s":"state","muted":false})", "missing field `video`"},
      {"empty candidates", R"({"s":"ice","candidates":[]})", R"({"s":"ice","candidates":[]})"},
      {"candidates null", R"({"s":"ice","candidates":null})", "invalid type: null, expected a sequence"},
      {"candidate not a text", R"({"s":"ice","candidates":[1]})", "invalid type: integer `1`, expected a string"},
      {"room group null and room without group read alike",
       R"({"s":"roster","room":{"participants":[],"group":null,"video":false}})",
       R"({"s":"roster","room":{"participants":[],"video":false},"ended":false})"},
      {"room without video", R"({"s":"roster","room":{"participants":[]}})", "missing field `video`"},
      {"participant not an object", R"({"s":"roster","room":{"participants":["u"],"video":false}})",
       "invalid type: string \"u\", expected struct Participant"},
      {"participant without device", R"({"s":"roster","room":{"participants":[{"user":"u"}],"video":false}})",
       "missing field `device`"},
      {"unknown members anywhere are dropped",
       R"({"s":"roster","x":1,"room":{"y":[{}],"participants":[{"user":"u","z":null,"device":"d"}],"video":true}})",
       R"({"s":"roster","room":)" + ROOM + R"(,"ended":false})"},
      {"hangup without reason", R"({"s":"hangup"})", "missing field `reason`"},
      {"tag with a capital letter", R"({"s":"Offer","sdp":"x","video":true})",
       "unknown variant `Offer`, expected " + SIGNALS},
      {"tag as a number", R"({"s":0})", "invalid type: integer `0`, expected variant identifier"},
      {"tag missing", R"({"sdp":"x"})", "missing field `s`"},
      {"not an object", R"("offer")", "invalid type: string \"offer\", expected internally tagged enum CallSignal"},
  };
  for (const auto& c : cases) testing::expect_reads<CallSignal>(c, {json::Path::Value, json::Path::Buffered});
}

// A parsed value keeps one entry per key, so the later "b" has already replaced "a" before the
// signal is read. The buffered object still holds both members and can report the repeat.
TEST(CallSignal, RepeatedKeysFailOnlyWhenBuffered) {
  const std::string text = R"({"s":"answer","sdp":"a","sdp":"b"})";
  EXPECT_EQ(reread<CallSignal>(text, json::Path::Buffered), "duplicate field `sdp`");
  EXPECT_EQ(reread<CallSignal>(text, json::Path::Value), R"({"s":"answer","sdp":"b"})");
}

TEST(CallSignal, SignalFieldHasThePayloadShape) {
  json::Writer w;
  w.begin_object();
  w.key("call_id");
  w.string("c1");
  // Writes the key "signal" as well as the value, so it has to be called inside an open object,
  // where a key may come next. The expected text also shows that a false screen is written out,
  // not left out.
  write_signal_field(w, call_signal::State{.muted = true, .video = true, .screen = false});
  w.end_object();
  EXPECT_EQ(w.str(), R"({"call_id":"c1","signal":{"s":"state","muted":true,"video":true,"screen":false}})");
}

}  // namespace
}  // namespace lumbrio::proto

namespace lumbrio::proto {
namespace {

TEST(CallSignalCommandArg, ReadsASignalAndRefusesWhatIsNone) {
  auto offer = call_signal::from_command_arg(R"({"video":true,"x":[1],"sdp":"v=0","s":"offer"})");
  // Stops the test on a failed read, because the comparison below dereferences the result.
  ASSERT_TRUE(offer) << offer.error().for_log();
  call_signal::Offer expected;
  expected.sdp = "v=0";
  expected.video = true;
  // Members not set on expected keep their defaults, so this also checks that the unknown "x" left
  // no trace in the offer.
  EXPECT_EQ(*offer, CallSignal(expected));
  // In turn: no tag, an unknown tag, an answer without its sdp, an array and null. Only failure is
  // checked here, as the texts are covered by the table above.
  for (const char* bad : {R"({"sdp":"v=0"})", R"({"s":"ring"})", R"({"s":"answer"})", R"(["offer"])", "null"})
    EXPECT_FALSE(call_signal::from_command_arg(bad)) << bad;
}

}  // namespace
}  // namespace lumbrio::proto
