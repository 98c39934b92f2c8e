/*
 * Checks how the extras of a text message, its quoted reply and its link preview are read and
 * written. The reading tables go through expect_reads, which runs a text along each path it is
 * given and compares the rewritten value or the error with its position stripped; one separate
 * test therefore pins a position. An extra that arrives as a command argument has its own entry
 * point, from_command_arg, and its own table, since it may be absent or come as an array. The last
 * tests cover the writers alone.
 */
#include "proto/text_extra.h"

#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::proto {
namespace {

using testing::expect_reads;
using testing::ReadCase;
using testing::reread;

// Deduced as an initializer_list, the type expect_reads takes. The buffered path is not in it; the
// Reply test covers that one for its own record.
constexpr auto STORED_AND_ARGUMENT = {json::Path::Text, json::Path::Value};

TEST(TextExtra, ReadsDefaultsAndRefusalsLikeTheirTables) {
  // Null is taken as absent for `preview`, `poll` and `plan`, but not for `mentions`, which may be
  // missing or empty and still refuses null. The number 9223372036854775808 is one more than the
  // largest i64.
  const ReadCase cases[] = {
      {"nothing set", "{}", "{}"},
      {"empty mentions are not written back", R"({"mentions":[]})", "{}"},
      {"mentions null", R"({"mentions":null})", "invalid type: null, expected a sequence"},
      {"mention not a text", R"({"mentions":[1]})", "invalid type: integer `1`, expected a string"},
      {"absent parts given null", R"({"preview":null,"poll":null,"plan":null})", "{}"},
      {"preview holding only its address", R"({"preview":{"url":"https://a","title":null}})",
       R"({"preview":{"url":"https://a"}})"},
      {"preview without address", R"({"preview":{"title":"t"}})", "missing field `url`"},
      {"poll without multi", R"({"poll":{"options":["a","b"]}})", R"({"poll":{"options":["a","b"],"multi":false}})"},
      {"poll without options", R"({"poll":{"multi":true}})", "missing field `options`"},
      {"poll options null", R"({"poll":{"options":null}})", "invalid type: null, expected a sequence"},
      {"poll multi not a boolean", R"({"poll":{"options":[],"multi":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {"plan before 1970 without video", R"({"plan":{"at":-5}})", R"({"plan":{"at":-5,"video":false}})"},
      {"plan at a fraction", R"({"plan":{"at":1.5}})", "invalid type: floating point `1.5`, expected i64"},
      {"plan at a text", R"({"plan":{"at":"5"}})", "invalid type: string \"5\", expected i64"},
      {"plan beyond i64", R"({"plan":{"at":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"keys in any order are written in table order",
       R"({"plan":{"video":true,"at":1},"poll":{"multi":true,"options":["x"]},"mentions":["u"]})",
       R"({"mentions":["u"],"poll":{"options":["x"],"multi":true},"plan":{"at":1,"video":true}})"},
  };
  for (const auto& c : cases) expect_reads<TextExtra>(c, STORED_AND_ARGUMENT);
}

TEST(TextExtra, StoredRecordErrorsCarryTheirPosition) {
  // Column 16 is the last letter of null, which fills columns 13 to 16.
  EXPECT_EQ(reread<TextExtra>(R"({"mentions":null})"), "invalid type: null, expected a sequence at line 1 column 16");
}

TEST(TextExtra, CommandArgument) {
  const struct {
    const char* what;
    std::optional<std::string> arg;
    std::string result;  // the extras written back, "none", or the error's start
  } cases[] = {
      {"absent", std::nullopt, "none"},
      {"null", "null", "none"},
      {"unknown keys are ignored", R"({"mentions":["u"],"later":1})", R"({"mentions":["u"]})"},
      {"four values read as the keys in order", R"([["u"],{"url":"https://a"},{"options":["a","b"]},{"at":5}])",
       R"({"mentions":["u"],"preview":{"url":"https://a"},"poll":{"options":["a","b"],"multi":false},)"
       R"("plan":{"at":5,"video":false}})"},
      {"fewer values leave the rest out", R"([["u"]])", R"({"mentions":["u"]})"},
      {"a fifth value", R"([[],null,null,null,1])", "error: trailing"},
      {"a key given twice", R"({"mentions":["a"],"mentions":["b"]})", "error: duplicate field `mentions`"},
      {"a text", R"("x")", "error: invalid type: string"},
  };
  for (const auto& c : cases) {
    const auto arg = c.arg ? std::optional<json::RawJson>(json::RawJson{*c.arg}) : std::nullopt;
    auto read = TextExtra::from_command_arg(arg);
    // Two layers are unwrapped: the result, which may hold an error, and inside it an optional
    // that is empty for an absent or null argument.
    const std::string got = !read ? "error: " + read.error().text() : *read ? json::to_json(**read) : "none";
    // `got` is cut to the length of the expectation, so an error row can give just the start of
    // its message.
    EXPECT_EQ(got.substr(0, c.result.size()), c.result) << c.what << ": " << got;
  }
}

TEST(Reply, RequiresEveryFieldAndDropsUnknownOnes) {
  const ReadCase cases[] = {
      {"without snippet", R"({"id":"m","author":"u"})", "missing field `snippet`"},
      {"with an unknown key", R"({"snippet":"s","x":[1],"author":"u","id":"m"})",
       R"({"id":"m","author":"u","snippet":"s"})"},
      {"snippet null", R"({"id":"m","author":"u","snippet":null})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) expect_reads<Reply>(c, {json::Path::Text, json::Path::Buffered});
}

// Views write an absent extra or reply as null; payloads and stored messages skip the call.
TEST(TextExtra, FieldWritersWriteNullForNone) {
  json::Writer w;
  w.begin_object();
  write_reply_field(w, std::nullopt);
  write_extra_field(w, std::nullopt);
  // Both keys are written a second time in the same object, to compare null with a set value; the
  // writer does not refuse a repeated key.
  write_reply_field(w, Reply{"m", "u", "s"});
  write_extra_field(w, TextExtra{});
  w.end_object();
  EXPECT_EQ(w.str(), R"({"reply":null,"x":null,"reply":{"id":"m","author":"u","snippet":"s"},"x":{}})");
}

TEST(LinkPreview, WritesOnlyThePartsItHas) {
  // Filled by position: the third and fifth members are unset and leave no key behind, not even a
  // null.
  EXPECT_EQ(json::to_json(LinkPreview{"https://a", "T", std::nullopt, "S", std::nullopt}),
            R"({"url":"https://a","title":"T","site":"S"})");
}

}  // namespace
}  // namespace lumbrio::proto
