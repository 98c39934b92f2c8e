// Reading server frames: every variant, and what a bad frame fails with.
#include "proto/server_msg.h"

#include "proto/tests/wire_frames.h"

#include <gtest/gtest.h>

namespace lumbrio::proto {
namespace {

using testing::frame_error;

// Checks that server_msg::deserialize turns a frame into the ServerMsg alternative named by its
// "t" member, and which error a bad frame gives. Good frames are compared as whole values; bad
// ones go through frame_error, which reduces the result to a text. A last test calls variant_tag
// directly to tie the tag names to the positions of the variant's alternatives. This list ends the
// unknown-variant message in both failing tests, so it must keep the reader's order.
constexpr const char* EVERY_NAME =
    "one of `registered`, `challenge`, `ready`, `auth_failed`, `res`, `envelope`, `keys_low`, `presence`, "
    "`restore_salt`, `restore_ready`, `restore_chunk`";

TEST(ServerMsgReader, ReadsEveryVariant) {
  // Kept outside the table as the expected value of the envelope row, whose JSON must carry the
  // same values. The time does not fit in 32 bits.
  const InEnvelope envelope{"e1", "u1", "d1", {1, "b"}, 1700000000000};
  struct Case {
    const char* what;
    const char* text;
    ServerMsg msg;
  };
  // The reader does not demand exactly one of ok and err: both, neither and two nulls all read, so
  // code that handles a Res must decide what those mean. Ids and totals cover the whole u64 range,
  // up to 18446744073709551615, and key counts the whole u32 range. A tag after the fields works
  // as well as one in front, and white space around the frame is skipped.
  const Case cases[] = {
      {"registered", R"({"t":"registered","user_id":"u1","device_id":"d1"})", server_msg::Registered{"u1", "d1"}},
      {"challenge", R"({"t":"challenge","nonce":"n"})", server_msg::Challenge{"n"}},
      {"ready with no keys left", R"({"t":"ready","user_id":"u1","device_id":"d1","one_time_keys_remaining":0})",
       server_msg::Ready{"u1", "d1", 0}},
      {"ready at u32 max", R"({"t":"ready","user_id":"u1","device_id":"d1","one_time_keys_remaining":4294967295})",
       server_msg::Ready{"u1", "d1", 4294967295u}},
      {"auth_failed", R"({"t":"auth_failed","reason":"bilinmeyen cihaz"})", server_msg::AuthFailed{"bilinmeyen cihaz"}},
      {"res with ok", R"({"t":"res","id":18446744073709551615,"ok":{"op":"ok"}})",
       server_msg::Res{18446744073709551615ull, response::Ok{}, std::nullopt}},
      {"res with err", R"({"t":"res","id":2,"err":"yok"})", server_msg::Res{2, std::nullopt, "yok"}},
      {"res with both", R"({"t":"res","id":2,"ok":{"op":"ok"},"err":"yok"})", server_msg::Res{2, response::Ok{}, "yok"}},
      {"res with neither", R"({"t":"res","id":3})", server_msg::Res{3, std::nullopt, std::nullopt}},
      {"res with both null", R"({"t":"res","id":3,"ok":null,"err":null})", server_msg::Res{3, std::nullopt, std::nullopt}},
      {"envelope",
       R"({"t":"envelope","envelope":{"id":"e1","from_user":"u1","from_device":"d1","ciphertext":{"kind":1,"body":"b"},"ts":1700000000000}})",
       server_msg::Envelope{envelope}},
      {"keys_low ignores an unknown member", R"({"t":"keys_low","remaining":5,"x":{}})", server_msg::KeysLow{5}},
      {"presence", R"({"t":"presence","info":{"token":"p","online":true,"last_seen":5}})",
       server_msg::Presence{{"p", true, 5}}},
      {"restore_salt", R"({"t":"restore_salt","user_id":"u1","salt":"c2FsdA=="})", server_msg::RestoreSalt{"u1", "c2FsdA=="}},
      {"restore_ready with size 0", R"({"t":"restore_ready","size":0})", server_msg::RestoreReady{0}},
      {"restore_chunk", R"({"t":"restore_chunk","data":"","total":18446744073709551615})",
       server_msg::RestoreChunk{"", 18446744073709551615ull}},
      {"tag after the fields", R"({"user_id":"u1","device_id":"d1","t":"registered"})", server_msg::Registered{"u1", "d1"}},
      {"surrounded by white space", " \t\r\n{\"t\":\"challenge\",\"nonce\":\"n\"}\n", server_msg::Challenge{"n"}},
  };
  for (const auto& c : cases) {
    auto r = server_msg::deserialize(c.text);
    // Ends the test before the failed result would be dereferenced below; the error text is added
    // to the output for the row that broke.
    ASSERT_TRUE(r) << c.what << ": " << r.error().text();
    EXPECT_EQ(*r, c.msg) << c.what;
  }
}

TEST(ServerMsgReader, RefusesBadFrames) {
  struct Case {
    const char* what;
    const char* text;
    // Two rows append the list of names and a position at run time, which a plain pointer could
    // not hold.
    std::string error;
  };
  // A position marks where the fault became certain. For the ping frame, column 11 is the end of
  // the tag text; for the frame without a tag it is 15, the closing brace, since a tag could still
  // have come before it. Number errors depend on size: 4294967296 is still an integer and fails
  // u32 by range, but 18446744073709551616 is 2^64, fits no u64, is taken as floating point and so
  // fails by type. An unknown op inside ok fails the entire frame, so the caller gets an error and
  // not the id.
  const Case cases[] = {
      // The frame's own shape and its tag are judged on the text: with a position.
      {"unknown tag lists all eleven names", R"({"t":"ping"})",
       std::string("unknown variant `ping`, expected ") + EVERY_NAME + " at line 1 column 11"},
      {"tag in other letter case", R"({"t":"Ready"})",
       std::string("unknown variant `Ready`, expected ") + EVERY_NAME + " at line 1 column 12"},
      {"no tag", R"({"remaining":5})", "missing field `t` at line 1 column 15"},
      {"second tag", R"({"t":"keys_low","remaining":5,"t":"keys_low"})", "duplicate field `t` at line 1 column 33"},
      {"tag not a string", R"({"t":null})", "invalid type: null, expected variant identifier at line 1 column 9"},
      {"not an object", "[]", "invalid type: sequence, expected internally tagged enum ServerMsg at line 1 column 2"},
      {"two objects", R"({"t":"restore_ready","size":1}{})", "trailing characters at line 1 column 31"},
      {"not JSON", R"({"t":"ready",)", "EOF while parsing an object at line 1 column 13"},
      // The variant's fields come from the buffered object: no position.
      {"res without id", R"({"t":"res","ok":{"op":"ok"}})", "missing field `id`"},
      {"several fields missing names the first", R"({"t":"ready"})", "missing field `user_id`"},
      {"ready above u32", R"({"t":"ready","user_id":"u","device_id":"d","one_time_keys_remaining":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"ready negative", R"({"t":"ready","user_id":"u","device_id":"d","one_time_keys_remaining":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"keys_low with a fraction", R"({"t":"keys_low","remaining":5.0})",
       "invalid type: floating point `5.0`, expected u32"},
      {"restore_chunk total as text", R"({"t":"restore_chunk","data":"","total":"9"})",
       "invalid type: string \"9\", expected u64"},
      {"restore_ready beyond u64", R"({"t":"restore_ready","size":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"field twice", R"({"t":"challenge","nonce":"a","nonce":"a"})", "duplicate field `nonce`"},
      {"text field null", R"({"t":"auth_failed","reason":null})", "invalid type: null, expected a string"},
      {"err not a text", R"({"t":"res","id":1,"err":5})", "invalid type: integer `5`, expected a string"},
      {"ok with an unknown op fails the frame", R"({"t":"res","id":1,"ok":{"op":"pong"}})",
       "unknown variant `pong`, expected one of `ok`, `devices`, `claimed_key`, `user`, `sent`, `ice_servers`, "
       "`blob_put`, `presence`, `update`, `blob_chunk`"},
      {"envelope missing", R"({"t":"envelope"})", "missing field `envelope`"},
  };
  // A frame that reads by mistake shows up as "(read)" against the expected text, so no row asks a
  // successful result for its error, and the loop still runs to the end.
  for (const auto& c : cases) EXPECT_EQ(frame_error(c.text), c.error) << c.what;
}

// variant_tag returns the position of a name, which has to equal the index of the alternative in
// ServerMsg. Adding or moving an alternative without doing the same to the names would make frames
// read as the wrong type.
TEST(ServerMsgReader, VariantTagNamesTheAlternative) {
  EXPECT_EQ(server_msg::variant_tag("registered").value(), 0u);
  // Takes the expected number from the variant itself and not from a literal, so it catches a
  // shift between names and types; res is fifth in the list, which gives 4.
  EXPECT_EQ(server_msg::variant_tag("res").value(), ServerMsg(server_msg::Res{}).index());
  // With eleven names counted from 0, the last one is 10.
  EXPECT_EQ(server_msg::variant_tag("restore_chunk").value(), 10u);
  auto bad = server_msg::variant_tag("hello");
  ASSERT_FALSE(bad);
  // No position here: variant_tag sees just the tag's text. The same error from a whole frame ends
  // with a line and column.
  EXPECT_EQ(bad.error().text(), std::string("unknown variant `hello`, expected ") + EVERY_NAME);
  // The trailing space must not be trimmed, and a match on the leading part does not count.
  EXPECT_FALSE(server_msg::variant_tag("res ")) << "whole texts are compared";
}

}  // namespace
}  // namespace lumbrio::proto
