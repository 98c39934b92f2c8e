// The stored message record: which keys are written and in what order, what
// missing or null keys read as, and the maps' key order and repeated keys.
#include "apps/desktop/store/chat_message.h"
#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::store::testing {
namespace {

using proto::testing::expect_reads;
using proto::testing::expect_round_trip;
using proto::testing::PHOTO_REF_JSON;
using proto::testing::photo_ref;
using proto::testing::ReadCase;

// Pins the JSON form of a ChatMessage in both directions. Records go through a round trip against
// literal text, and a table of JSON inputs is read and compared with either the text the record
// writes back or an error. fresh_text() is the base to which the write test adds each optional
// key, while the reading test appends keys to one unclosed minimal object. Key names, their order
// and the defaults are all part of what is compared, so changing one of them in the record breaks
// these texts.
ChatMessage fresh_text() {
  ChatMessage m;
  m.id = "m1";
  m.conv = "ayse";
  m.from_me = true;
  m.body = "merhaba";
  m.ts = 10;
  m.status = "sending";
  return m;
}

// Flags and the reactions and receipts maps are written even when false or empty, while unset
// optional keys, and votes when it is empty, are left out.
const std::string FRESH_TEXT_JSON =
    R"({"id":"m1","conv":"ayse","fromMe":true,"body":"merhaba","ts":10,"status":"sending","kind":"text",)"
    R"("edited":false,"deleted":false,"reactions":{},"receipts":{},"once":false,"opened":false,"pollClosed":false})";

TEST(ChatMessageRecord, WritesOnlyThePresentOptionalKeysInOrder) {
  expect_round_trip(fresh_text(), FRESH_TEXT_JSON, "fresh text");

  // Every optional key is filled in here; `deleted` keeps its default, so the expected text has it
  // as false.
  ChatMessage full = fresh_text();
  full.kind = "file";
  full.file = Attachment{photo_ref(), true};
  full.reply = proto::Reply{"m0", "veli", "önceki"};
  full.edited = true;
  full.reactions = {{"zeki", "👍"}, {"ali", "😀"}};  // written in key order
  full.sender = "veli";
  full.deleted_by = "veli";
  // Levels are stored as numbers, here 2 for RECEIPT_READ and 0 for RECEIPT_NONE, so renumbering
  // them would change what saved records mean.
  full.receipts = {{"veli", RECEIPT_READ}, {"ali", RECEIPT_NONE}};
  // A negative time is a value like any other and is written, not taken as absent.
  full.expires_at = -1;
  full.once = true;
  full.opened = true;
  full.ch = "a1b2c3d4";
  // The two empty members leave no key inside "x", while the poll's false `multi` is written.
  full.x = proto::TextExtra{{"ali"}, std::nullopt, proto::Poll{{"evet", "hayır"}, false}, std::nullopt};
  // ali has two choices although the poll's `multi` is false: the record stores votes as given and
  // does not check them against the poll.
  full.votes = {{"veli", {1}}, {"ali", {0, 1}}};
  full.poll_closed = true;
  expect_round_trip(full,
                    R"({"id":"m1","conv":"ayse","fromMe":true,"body":"merhaba","ts":10,"status":"sending",)"
                    R"("kind":"file","file":{"r":)" + std::string(PHOTO_REF_JSON) +
                        R"(,"local":true},"reply":{"id":"m0","author":"veli","snippet":"önceki"},)"
                        R"("edited":true,"deleted":false,"reactions":{"ali":"😀","zeki":"👍"},"sender":"veli",)"
                        R"("deletedBy":"veli","receipts":{"ali":0,"veli":2},"expiresAt":-1,"once":true,)"
                        R"("opened":true,"ch":"a1b2c3d4","x":{"mentions":["ali"],"poll":{"options":["evet","hayır"],)"
                        R"("multi":false}},"votes":{"ali":[0,1],"veli":[1]},"pollClosed":true})",
                    "every field");

  full.votes.clear();
  EXPECT_EQ(proto::json::to_json(full).find("\"votes\""), std::string::npos) << "no votes key once the last is gone";
}

TEST(ChatMessageRecord, ReadingRules) {
  // Left without its closing brace so that a case can append more keys; each case has to close it.
  const std::string minimal = R"({"id":"m1","conv":"ayse","fromMe":false,"body":"","ts":10,"status":"received")";
  const std::string minimal_read =
      R"({"id":"m1","conv":"ayse","fromMe":false,"body":"","ts":10,"status":"received","kind":"text",)"
      R"("edited":false,"deleted":false,"reactions":{},"receipts":{},"once":false,"opened":false,"pollClosed":false})";
  // Two objects are open at the end of this text, the file and the record, so a case that adds
  // nothing ends it with "}}".
  const std::string with_file = R"({"id":"m1","conv":"ayse","fromMe":false,"body":"","ts":10,"status":"received",)"
                                R"("kind":"file","file":{"r":)" + std::string(PHOTO_REF_JSON);
  // The last text of a case is what the record writes back, or the error if reading fails. A
  // missing optional key and a null one mean the same, but a defaulted flag may only be missing,
  // never null. Repeats differ by level: a record key given twice is an error, while inside a map
  // the later entry replaces the earlier. The number cases sit at or past the edge: 256 is one
  // more than a byte holds, and 9223372036854775808 is one more than the largest signed 64-bit
  // value.
  const ReadCase cases[] = {
      {"only the six required keys: a plain text", minimal + "}", minimal_read},
      {"no status", R"({"id":"m1","conv":"ayse","fromMe":false,"body":"","ts":10})", "missing field `status`"},
      {"no id", R"({"conv":"ayse","fromMe":false,"body":"","ts":10,"status":"sent"})", "missing field `id`"},
      {"null for every optional key reads as absent",
       minimal + R"(,"file":null,"reply":null,"sender":null,"deletedBy":null,"expiresAt":null,"ch":null,"x":null})",
       minimal_read},
      {"null for a defaulted flag", minimal + R"(,"edited":null})", "invalid type: null, expected a boolean"},
      {"attachment without local", with_file + "}}", with_file + R"(,"local":false},"edited":false,"deleted":false,)"
                                                     R"("reactions":{},"receipts":{},"once":false,"opened":false,)"
                                                     R"("pollClosed":false})"},
      {"attachment without r", minimal + R"(,"file":{"local":true}})", "missing field `r`"},
      {"receipt level beyond a byte", minimal + R"(,"receipts":{"a":256}})",
       "invalid value: integer `256`, expected u8"},
      {"vote index beyond a byte", minimal + R"(,"votes":{"a":[300]}})", "invalid value: integer `300`, expected u8"},
      {"ts beyond 64 bits", R"({"id":"m1","conv":"a","fromMe":false,"body":"","ts":9223372036854775808,"status":"s"})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"a repeated key inside a map: the later wins", minimal + R"(,"reactions":{"a":"x","b":"y","a":"z"}})",
       R"({"id":"m1","conv":"ayse","fromMe":false,"body":"","ts":10,"status":"received","kind":"text",)"
       R"("edited":false,"deleted":false,"reactions":{"a":"z","b":"y"},"receipts":{},"once":false,"opened":false,)"
       R"("pollClosed":false})"},
      {"a repeated record key", R"({"id":"m1","id":"m2","conv":"a","fromMe":false,"body":"","ts":1,"status":"s"})",
       "duplicate field `id`"},
      {"an unknown key is skipped", minimal + R"(,"future":{"a":[1]}})", minimal_read},
      {"a map given as a list", minimal + R"(,"reactions":[]})", "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) expect_reads<ChatMessage>(c, {proto::json::Path::Text});
}

}  // namespace
}  // namespace lumbrio::store::testing
