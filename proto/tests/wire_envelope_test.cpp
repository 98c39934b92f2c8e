// Envelope, presence and update records inside frames; the ciphertext writer
// and the update signature text.
#include "proto/envelope.h"

#include "proto/envelope_json.h"
#include "proto/presence_json.h"
#include "proto/update_meta_json.h"
#include "proto/tests/wire_frames.h"

#include <gtest/gtest.h>

namespace lumbrio::proto {
namespace {

using testing::frame_error;
using testing::read_response;

// Checks how envelope, presence and update records are read out of whole server frames, and what
// the ciphertext writer and the update signature text produce. The envelope helper pastes raw JSON
// fragments into a frame, so a test can try any token as kind or ts. Presence records are put in a
// "presence" frame and passed to server_msg::deserialize, while update records go through
// read_response, which wraps them as the "ok" of a "res" frame. Failing table rows are compared by
// their whole error text.
std::string envelope_frame(std::string_view kind, std::string_view ts = "1", std::string_view extra = "") {
  // Nothing is quoted or escaped here: a ts of -5 gives "ts":-5, and a text value must bring its
  // own quotes. The extra fragment follows ts directly, so it has to start with a comma. The
  // closing braces end the envelope and then the frame.
  return R"({"t":"envelope","envelope":{"id":"e1","from_user":"u1","from_device":"d1","ciphertext":{"kind":)" +
         std::string(kind) + R"(,"body":"b"},"ts":)" + std::string(ts) + std::string(extra) + "}}";
}

// The reader limits kind and ts by integer width and not by meaning: 7 and 255 read as u8 while
// 256 and -1 do not, and 9223372036854775808 is 2^63, one above the largest i64. A fraction is
// refused by type even when its value is whole, as 1.0 shows.
TEST(InEnvelopeReader, KindAndTimeRanges) {
  struct Case {
    const char* what;
    std::string frame;
    const char* error;  // nullptr: reads
  };
  // The unknown member holds an object with a list inside, so the reader has to skip a nested
  // value and not just a scalar.
  const Case cases[] = {
      {"pre-key message", envelope_frame("0"), nullptr},
      {"kind outside Olm's reads; decryption judges it", envelope_frame("7"), nullptr},
      {"kind 255", envelope_frame("255"), nullptr},
      {"kind 256", envelope_frame("256"), "invalid value: integer `256`, expected u8"},
      {"kind -1", envelope_frame("-1"), "invalid value: integer `-1`, expected u8"},
      {"kind 1.0", envelope_frame("1.0"), "invalid type: floating point `1.0`, expected u8"},
      {"negative time", envelope_frame("1", "-5"), nullptr},
      {"time beyond i64", envelope_frame("1", "9223372036854775808"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"time as text", envelope_frame("1", "\"5\""), "invalid type: string \"5\", expected i64"},
      {"unknown server field", envelope_frame("1", "1", R"(,"queued":{"at":[1,2]})"), nullptr},
      {"ciphertext not an object",
       R"({"t":"envelope","envelope":{"id":"e","from_user":"u","from_device":"d","ciphertext":"b","ts":1}})",
       "invalid type: string \"b\", expected struct Ciphertext"},
      {"several missing names the first declared", R"({"t":"envelope","envelope":{"id":"e","ts":1}})",
       "missing field `from_user`"},
  };
  // frame_error gives "(read)" for a frame that reads, so a null error is mapped to that same text
  // and both outcomes fit one comparison.
  for (const auto& c : cases) EXPECT_EQ(frame_error(c.frame), c.error ? c.error : "(read)") << c.what;

  // The table shows just that a frame reads; this checks that the values land in the right
  // members, with a kind of 0 and a negative time kept as they are.
  auto read = server_msg::deserialize(envelope_frame("0", "-5"));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<server_msg::Envelope>(*read).envelope, (InEnvelope{"e1", "u1", "d1", {0, "b"}, -5}));
}

// An absent and a null last_seen both give nullopt, while -1 is kept as a value. The repeated
// last_seen is refused although the first one was null, so the reader must track that the name was
// seen; testing whether the optional is filled would miss it.
TEST(PresenceInfoReader, LastSeenIsOptionalAndOnlineStrict) {
  struct Case {
    const char* what;
    const char* info;
    std::optional<PresenceInfo> read;  // nullopt: fails with `error`
    // Rows that read can leave this out. A row with nullopt in read must set it, because the
    // failing branch compares it with a string.
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"without last_seen", R"({"token":"t","online":true})", PresenceInfo{"t", true, std::nullopt}},
      {"null last_seen", R"({"token":"t","online":true,"last_seen":null})", PresenceInfo{"t", true, std::nullopt}},
      {"last_seen", R"({"token":"t","online":false,"last_seen":-1})", PresenceInfo{"t", false, -1}},
      {"online as a number", R"({"token":"t","online":1})", std::nullopt, "invalid type: integer `1`, expected a boolean"},
      {"last_seen twice", R"({"token":"t","online":true,"last_seen":null,"last_seen":1})", std::nullopt,
       "duplicate field `last_seen`"},
      {"no online", R"({"token":"t"})", std::nullopt, "missing field `online`"},
  };
  for (const auto& c : cases) {
    auto r = server_msg::deserialize(R"({"t":"presence","info":)" + std::string(c.info) + "}");
    if (c.read) {
      // ASSERT leaves the test on failure, so the std::get below never sees a failed result. The
      // streamed r.error() is evaluated only when the assertion fails.
      ASSERT_TRUE(r) << c.what << ": " << r.error().text();
      EXPECT_EQ(std::get<server_msg::Presence>(*r).info, *c.read) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().text(), c.error) << c.what;
    }
  }
}

// The JSON is assembled from pieces: head ends with a comma and tail has none at either end, so a
// member put between them needs a trailing comma and one put after tail a leading comma. The final
// braces close info and then the response.
TEST(UpdateMetaReader, NotesAndSizeDefaultButRefuseNull) {
  const std::string head = R"({"op":"update","info":{"version":"2.0.1","file":"k.exe",)";
  const std::string tail = R"("sha256":"s","signature":"g")";
  auto no_notes = read_response(head + R"("size":0,)" + tail + "}}");
  ASSERT_TRUE(no_notes) << no_notes.error().text();
  const auto& info = std::get<response::Update>(*no_notes).info;
  // info is optional in the update response, so it has to be checked before the members are
  // reached through it.
  ASSERT_TRUE(info);
  EXPECT_EQ(info->notes, "");
  EXPECT_EQ(info->size, 0u) << "size 0 is the update check's to refuse";

  EXPECT_EQ(read_response(head + R"("size":1,)" + tail + R"(,"notes":null}})").error().text(),
            "invalid type: null, expected a string");
  auto no_size = read_response(head + tail + "}}");
  ASSERT_TRUE(no_size) << no_size.error().text();
  EXPECT_EQ(std::get<response::Update>(*no_size).info->size, 0u) << "an absent size reads as 0";
  // Null is not treated like an absent size, which reads as 0 just above.
  EXPECT_FALSE(read_response(head + R"("size":null,)" + tail + "}}"));
  EXPECT_EQ(read_response(head + R"("size":1,)" + tail + R"(,"notes":"a","notes":"a"}})").error().text(),
            "duplicate field `notes`");
}

// Covers both ends of the u8 range: 255 must appear as digits and not as a character. The +, / and
// = of base64 stay unescaped, and an empty body is still written.
TEST(CiphertextWriter, CompactKindFirst) {
  EXPECT_EQ(json::to_json(Ciphertext{0, "AwogZ+/="}), R"({"kind":0,"body":"AwogZ+/="})");
  EXPECT_EQ(json::to_json(Ciphertext{255, ""}), R"({"kind":255,"body":""})");
}

// The text is a fixed label, the version, the hash and the size in decimal, joined by single line
// feeds. A signature holds for exact bytes, so a changed separator, order or number format would
// make existing signatures fail to verify.
TEST(UpdateSignatureText, FourLinesWithoutFinalLineFeed) {
  const std::string sha(64, 'f');
  EXPECT_EQ(update_signature_text("2.0.1", sha, 512), "kelvarossa-update-v1\n2.0.1\n" + sha + "\n512");
  EXPECT_EQ(update_signature_text("10.0.0", sha, 209715200), "kelvarossa-update-v1\n10.0.0\n" + sha + "\n209715200");
}

}  // namespace
}  // namespace lumbrio::proto
