// Reading responses as they arrive, inside "res" frames.
#include "proto/response.h"

#include "proto/tests/wire_frames.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumbrio::proto {
namespace {

using testing::read_response;

// Checks how the "op" member selects a Response alternative and how that alternative's members are
// read or refused. Both tables hold bare response objects; read_response puts each in a "res"
// frame, reads the frame and hands back its "ok" part. Good rows compare the whole Response value,
// bad rows the exact error text. This constant is the tail of the unknown-variant message, so its
// names must match the reader's in spelling and order.
constexpr const char* EVERY_NAME =
    "one of `ok`, `devices`, `claimed_key`, `user`, `sent`, `ice_servers`, `blob_put`, `presence`, `update`, "
    "`blob_chunk`";

TEST(ResponseReader, ReadsEveryVariant) {
  const SignedOneTimeKey key{"AAAAAAAAAAE", "K", "S"};
  // Must agree member by member with the JSON of the update row below, including the number of
  // letters in sha256; change the two together.
  const UpdateMeta meta{"2.0.1", "kurulum.exe", 512, std::string(64, 'a'), "SIG", "notlar"};
  struct Case {
    const char* what;
    const char* ok;
    Response response;
  };
  // For key, username and info, absent and null both give nullopt. An absent online gives 0.
  // Unknown members are skipped even when repeated, as the two x members in the second row show.
  // The last row has its tag after the data, so members must be kept until the tag is known. The
  // sent row uses the least i64, -2^63, and the greatest u32, 2^32-1, to show that neither end is
  // cut.
  const Case cases[] = {
      {"ok", R"({"op":"ok"})", response::Ok{}},
      {"ok skips any other member", R"({"user_id":5,"x":[{"y":null}],"x":1,"op":"ok"})", response::Ok{}},
      {"devices", R"({"op":"devices","user_id":"u1","devices":[{"device_id":"d1","identity_key":"I","signing_key":"S"}]})",
       response::Devices{"u1", {{"d1", "I", "S"}}}},
      {"devices, none", R"({"op":"devices","user_id":"u1","devices":[]})", response::Devices{"u1", {}}},
      {"claimed_key", R"({"op":"claimed_key","device_id":"d1","key":{"key_id":"AAAAAAAAAAE","key":"K","signature":"S"}})",
       response::ClaimedKey{"d1", key}},
      {"claimed_key without key", R"({"op":"claimed_key","device_id":"d1"})", response::ClaimedKey{"d1", std::nullopt}},
      {"claimed_key with null key", R"({"op":"claimed_key","device_id":"d1","key":null})",
       response::ClaimedKey{"d1", std::nullopt}},
      {"user", R"({"op":"user","user_id":"u1","username":"ali"})", response::User{"u1", "ali"}},
      {"user without username", R"({"op":"user","user_id":"u1"})", response::User{"u1", std::nullopt}},
      {"user with null username", R"({"op":"user","user_id":"u1","username":null})", response::User{"u1", std::nullopt}},
      {"sent", R"({"op":"sent","ts":-9223372036854775808,"online":4294967295})",
       response::Sent{std::numeric_limits<std::int64_t>::min(), 4294967295u}},
      {"sent without online counts nobody", R"({"op":"sent","ts":-5})", response::Sent{-5, 0}},
      {"ice_servers", R"({"op":"ice_servers","servers":[{"urls":["stun:a"]},{"urls":["turn:b","turn:c"],"username":"u","credential":"p"}]})",
       response::IceServers{{{{"stun:a"}, std::nullopt, std::nullopt}, {{"turn:b", "turn:c"}, "u", "p"}}}},
      {"ice_servers with null credentials", R"({"op":"ice_servers","servers":[{"urls":[],"username":null,"credential":null}]})",
       response::IceServers{{{{}, std::nullopt, std::nullopt}}}},
      {"blob_put", R"({"op":"blob_put","blob":"b1"})", response::BlobPut{"b1"}},
      {"presence", R"({"op":"presence","list":[{"token":"t","online":false}]})",
       response::Presence{{{"t", false, std::nullopt}}}},
      {"presence, empty", R"({"op":"presence","list":[]})", response::Presence{{}}},
      {"update",
       R"({"op":"update","info":{"version":"2.0.1","file":"kurulum.exe","size":512,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","signature":"SIG","notes":"notlar"}})",
       response::Update{meta}},
      {"update offering nothing", R"({"op":"update"})", response::Update{std::nullopt}},
      {"update with null info", R"({"op":"update","info":null})", response::Update{std::nullopt}},
      {"blob_chunk with empty data, tag last", R"({"data":"","total":0,"op":"blob_chunk"})", response::BlobChunk{"", 0}},
  };
  for (const auto& c : cases) {
    // The response text is pasted unescaped after "ok":, so a row must be one complete JSON value.
    // A null would not reach the response reader as a response: read_response would report "no
    // response".
    auto r = read_response(c.ok);
    // Stops the test at the first response that does not read, because the comparison below
    // dereferences the result.
    ASSERT_TRUE(r) << c.what << ": " << r.error().text();
    // Compares the alternative as well as its members, so a tag that led to the wrong type fails
    // even if the members look alike.
    EXPECT_EQ(*r, c.response) << c.what;
  }
}

// Read from the buffered "ok" member, so no error carries a position.
TEST(ResponseReader, RefusesBadResponses) {
  struct Case {
    const char* what;
    const char* ok;
    // A std::string and not a pointer, because the unknown-variant text is joined from two parts
    // when the table is built.
    std::string error;
  };
  // An absent online reads as 0, yet a null one is an error, so a default does not cover null.
  // 4294967296 is 2^32, one too many for u32. 1e3 has a whole value, but the exponent makes it a
  // floating point number, reported as 1000.0. Repeating op or username is refused even with the
  // same or a null value. Errors from nested records come up without a path: a claimed key lacking
  // its signature says just "missing field `signature`".
  const Case cases[] = {
      {"tag in capitals", R"({"op":"OK"})", std::string("unknown variant `OK`, expected ") + EVERY_NAME},
      {"two tags naming one variant", R"({"op":"ok","op":"ok"})", "duplicate field `op`"},
      {"no tag", R"({"user_id":"u"})", "missing field `op`"},
      {"tag not a string", R"({"op":1})", "invalid type: integer `1`, expected variant identifier"},
      {"not an object", R"("ok")", "invalid type: string \"ok\", expected internally tagged enum Response"},
      {"sent with null online", R"({"op":"sent","ts":1,"online":null})", "invalid type: null, expected u32"},
      {"sent online above u32", R"({"op":"sent","ts":1,"online":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"sent without ts", R"({"op":"sent","online":1})", "missing field `ts`"},
      {"claimed key lacking signature", R"({"op":"claimed_key","device_id":"d","key":{"key_id":"i","key":"k"}})",
       "missing field `signature`"},
      {"devices null", R"({"op":"devices","user_id":"u","devices":null})", "invalid type: null, expected a sequence"},
      {"blob_chunk negative total", R"({"op":"blob_chunk","data":"","total":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"blob_chunk total with exponent", R"({"op":"blob_chunk","data":"","total":1e3})",
       "invalid type: floating point `1000.0`, expected u64"},
      {"single url instead of a list", R"({"op":"ice_servers","servers":[{"urls":"stun:a"}]})",
       "invalid type: string \"stun:a\", expected a sequence"},
      {"ice server without urls", R"({"op":"ice_servers","servers":[{"username":"u"}]})", "missing field `urls`"},
      {"ice server username not a text", R"({"op":"ice_servers","servers":[{"urls":[],"username":1}]})",
       "invalid type: integer `1`, expected a string"},
      {"user without user_id", R"({"op":"user","username":"a"})", "missing field `user_id`"},
      {"presence list not a list", R"({"op":"presence","list":{}})", "invalid type: map, expected a sequence"},
      {"username twice", R"({"op":"user","user_id":"u","username":null,"username":null})", "duplicate field `username`"},
  };
  for (const auto& c : cases) {
    auto r = read_response(c.ok);
    // error() is read on the next line, so a response that reads against expectation has to end
    // the test here.
    ASSERT_FALSE(r) << c.what;
    // The whole text is compared, so a position added to these messages would fail the rows too.
    EXPECT_EQ(r.error().text(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::proto
