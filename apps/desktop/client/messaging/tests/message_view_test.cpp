// The message view: every key always written, nothing of a file's key
// material and no receipts.
#include "apps/desktop/client/messaging/message_view.h"

#include <gtest/gtest.h>

namespace lumbrio::client::messaging {
namespace {

TEST(MessageView, PlainTextWritesEveryKeyWithNulls) {
  store::ChatMessage m;
  m.id = "m1";
  m.conv = "u-x";
  m.body = "merhaba";
  m.ts = 5;
  m.status = "received";
  // Set on purpose: the expected text has no trace of it, so a view that began to write receipts
  // would fail.
  m.receipts = {{"u-y", 2}};
  // The whole text is compared, which also fixes the order of the keys. Fields the test leaves
  // unset appear as null, false or {}, and the kind as its default "text".
  EXPECT_EQ(message_view_json(message_view(m)),
            R"({"id":"m1","conv":"u-x","fromMe":false,"body":"merhaba","ts":5,"status":"received","kind":"text",)"
            R"("file":null,"reply":null,"edited":false,"deleted":false,"reactions":{},"sender":null,)"
            R"("deletedBy":null,"expiresAt":null,"once":false,"opened":false,"ch":null,"x":null,"votes":{},)"
            R"("pollClosed":false})");
}

TEST(MessageView, FileCarriesNoKeyMaterial) {
  store::ChatMessage m;
  m.id = "m2";
  m.conv = "g_0123456789abcdef0123456789abcdef";
  m.from_me = true;
  m.kind = "file";
  m.status = "sent";
  // The four values the view must not carry are distinctive words, so a plain search of the JSON
  // finds one under whatever key it might appear.
  m.file = store::Attachment{
      .r = {.blob = "BLOB-ID", .key = "KEY-B64", .nonce = "NONCE-B64", .sha256 = "DIGEST-HEX", .size = 9,
            .name = "ses.ogg", .mime = "audio/ogg", .thumb = std::nullopt, .width = std::nullopt,
            .height = std::nullopt, .voice = true, .duration_ms = 65'400, .waveform = "AAEC", .sticker = false},
      .local = true};
  m.reply = proto::Reply{"m1", "u-x", "selam"};
  m.reactions = {{"u-x", "👍"}};
  m.x = proto::TextExtra{.mentions = {"u-x"}, .preview = std::nullopt, .poll = std::nullopt, .plan = std::nullopt};
  m.votes = {{"u-x", {0, 2}}};
  m.receipts = {{"u-x", 1}};
  m.ch = "c1";
  m.expires_at = 77;
  const std::string json = message_view_json(message_view(m));
  EXPECT_NE(json.find(R"("file":{"name":"ses.ogg","mime":"audio/ogg","size":9,"width":null,"height":null,)"
                      R"("thumb":null,"local":true,"voice":true,"durationMs":65400,"waveform":"AAEC","sticker":false})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("reply":{"id":"m1","author":"u-x","snippet":"selam"})"), std::string::npos) << json;
  // The brace closes right after the mentions: inside "x" the absent preview, poll and plan are
  // left out, whereas the view's own keys are written as null.
  EXPECT_NE(json.find(R"("x":{"mentions":["u-x"]})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("votes":{"u-x":[0,2]})"), std::string::npos) << json;
  // The fragment runs on into the next key, so it also holds "ch" directly before "x".
  EXPECT_NE(json.find(R"("ch":"c1","x")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("expiresAt":77)"), std::string::npos) << json;
  // Looks for the values as well as the key names. Some names are searched with their quotes, so
  // that only the exact key or string counts and not a longer word containing it.
  for (const char* secret : {"BLOB-ID", "KEY-B64", "NONCE-B64", "DIGEST-HEX", "receipts", "\"blob\"", "\"key\"",
                             "\"nonce\"", "sha256"})
    EXPECT_EQ(json.find(secret), std::string::npos) << secret << " in " << json;
}

}  // namespace
}  // namespace lumbrio::client::messaging
