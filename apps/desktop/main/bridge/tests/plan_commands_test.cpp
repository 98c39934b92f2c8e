// Link previews and the call log through the dispatcher, as the page sends
// them, on a real profile. Previews fetch from a real HTTP server on
// 127.0.0.2, which a test rule lets count as a public host.
#include "apps/desktop/client/plans/link_preview.h"
#include "apps/desktop/client/plans/private_address.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "base/ui_text.h"
#include "tests/http/http_server.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {
namespace {

namespace ip = boost::asio::ip;

// Works on a registered profile with no connection. SetUp leaves out start(), since tests differ
// in the services they pass; a test must call it before answer().
class PlanCommands : public BridgeTest {
 protected:
  void SetUp() override {
    register_offline("p1");
    client_ = open("p1");
    activate(client_);
  }
  // The language flag belongs to the whole process, so it is reset here, even when a failed ASSERT
  // ends a test early.
  void TearDown() override { set_english_ui(false); }

  // The answer's JSON; a failure shows as "error: " and its text.
  std::string answer(const std::string& name, const std::string& json = {}) {
    const Answered a = call(name, json);
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }
  // Collects the values of a key in the order they stand in the text, so a list's order can be
  // compared directly. Strings keep their quotes, which is why expected values carry escaped ones.
  static std::vector<std::string> values(const std::string& json, const std::string& key) {
    std::vector<std::string> out;
    // Takes either a quoted string or a bare value up to the next comma or brace:
    // "durationMs":65000} gives 65000. A string ends at its first quote, so values with escaped
    // quotes don't fit, and the key goes into the pattern unescaped.
    const std::regex re("\"" + key + "\":(\"[^\"]*\"|[^,}]*)");
    // The iterator keeps a pointer to the regex, so re must be a named object that outlives the
    // loop.
    for (auto it = std::sregex_iterator(json.begin(), json.end(), re); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  }

  std::shared_ptr<client::Client> client_;
};

TEST_F(PlanCommands, ACallIsLoggedWithItsMessageAndReadBackNewestFirst) {
  start(command_table());
  const std::string first = answer(
      "log_call",
      R"({"conv":"ABCD1234EFGH","body":"Cevapsız sesli arama","fromMe":false,"meta":{"outcome":"missed","video":false,"durationMs":null}})");
  // log_call answers with the message it stored, not merely with an acknowledgement.
  EXPECT_EQ(values(first, "kind"), std::vector<std::string>{"\"call\""}) << first;
  EXPECT_EQ(values(first, "body"), std::vector<std::string>{"\"Cevapsız sesli arama\""}) << first;
  const std::string second = answer(
      "log_call",
      R"({"conv":"ABCD1234EFGH","body":"Görüntülü arama","fromMe":true,"meta":{"outcome":"answered","video":true,"durationMs":65000}})");
  ASSERT_EQ(second.find("error"), std::string::npos) << second;

  const std::string log = answer("call_history");
  // The answered call was logged second and comes first. The checks below rely on the same order,
  // with out following fromMe and the missed call keeping its null duration.
  EXPECT_EQ(values(log, "outcome"), (std::vector<std::string>{"\"answered\"", "\"missed\""})) << log;
  EXPECT_EQ(values(log, "durationMs"), (std::vector<std::string>{"65000", "null"})) << log;
  EXPECT_EQ(values(log, "out"), (std::vector<std::string>{"true", "false"})) << log;
  EXPECT_EQ(values(log, "peer"), (std::vector<std::string>{"\"ABCD1234EFGH\"", "\"ABCD1234EFGH\""})) << log;
  // Two logged calls give two events of both kinds, one for the call list and one for the
  // conversation.
  EXPECT_TRUE(events_->log.wait_count([](const auto& e) { return e.name == "calls"; }, 2));
  EXPECT_TRUE(events_->log.wait_count([](const auto& e) { return e.name == "message"; }, 2));
}

TEST_F(PlanCommands, LogCallArgumentsAreCheckedBeforeAnythingIsStored) {
  start(command_table());
  // Each row breaks one thing: no outcome, a text for video, a text for fromMe, no conv. A fault
  // inside meta is reported under meta, not under the inner field.
  const struct {
    const char* args;
    const char* error;
  } rows[] = {
      {R"({"conv":"ABCD1234EFGH","body":"arama","fromMe":true,"meta":{"video":false}})",
       "error: invalid args `meta` for command `log_call`: "},
      {R"({"conv":"ABCD1234EFGH","body":"arama","fromMe":true,"meta":{"outcome":"missed","video":"hayır"}})",
       "error: invalid args `meta` for command `log_call`: "},
      {R"({"conv":"ABCD1234EFGH","body":"arama","fromMe":"evet","meta":null})",
       "error: invalid args `fromMe` for command `log_call`: "},
      {R"({"body":"arama","fromMe":true})", "error: invalid args `conv` for command `log_call`: "},
  };
  for (const auto& row : rows) {
    const std::string got = answer("log_call", row.args);
    // Compares just the start, since the parser's own detail follows the prefix.
    EXPECT_TRUE(got.starts_with(row.error)) << row.args << " → " << got;
  }
  // An empty history shows that none of the four refused calls left a record.
  EXPECT_EQ(answer("call_history"), "[]");
}

// A null meta and an absent one must lead to the same record, so the same body is logged both
// ways.
TEST_F(PlanCommands, WithoutMetaTheRecordComesFromTheBodyText) {
  start(command_table());
  ASSERT_EQ(answer("log_call", R"({"conv":"ABCD1234EFGH","body":"Giden görüntülü arama · 1:05","fromMe":true,"meta":null})")
                .find("error"),
            std::string::npos);
  ASSERT_EQ(answer("log_call", R"({"conv":"ABCD1234EFGH","body":"Giden görüntülü arama · 1:05","fromMe":true})").find("error"),
            std::string::npos);
  const std::string log = answer("call_history");
  EXPECT_EQ(values(log, "video"), (std::vector<std::string>{"true", "true"})) << log;
  // The body's 1:05 is 65 seconds, hence 65000 ms. The video flag likewise has no source but the
  // body.
  EXPECT_EQ(values(log, "durationMs"), (std::vector<std::string>{"65000", "65000"})) << log;
}

class LinkPreviewCommand : public PlanCommands {
 protected:
  // The title stands in an og:title tag and the description in a plain meta tag, so one page
  // covers both sources.
  LinkPreviewCommand() {
    server_.route("/sayfa", testhttp::page(R"(<html><head><meta property="og:title" content="Başlık">)"
                                           R"(<meta name="description" content="Açıklama"></head></html>)"));
  }
  // Under this rule the server's 127.0.0.2 is public; every other private address stays refused.
  Services with_test_rule() {
    client::plans::PreviewClient preview;
    preview.addresses.refused = [](const ip::address& a) {
      return a != ip::make_address("127.0.0.2") && client::plans::is_private_address(a);
    };
    // Stands in for name lookup, so tests don't depend on DNS. One name leads to the test server
    // and others fail.
    preview.addresses.resolve = [](const std::string& host, std::uint16_t) -> Result<std::vector<ip::address>> {
      if (host == "ornek.test") return std::vector<ip::address>{ip::make_address("127.0.0.2")};
      return Error("isim çözülemedi");
    };
    Services services;
    services.link_previews = std::make_shared<client::plans::LinkPreviews>(std::move(preview));
    return services;
  }
  // The port is known once the server exists, so the address is put together on request.
  std::string page_url() const { return "http://ornek.test:" + std::to_string(server_.port()) + "/sayfa"; }

  testhttp::HttpServer server_{"127.0.0.2"};
};

TEST_F(LinkPreviewCommand, APublicPageGivesItsCardInTheInterfaceLanguage) {
  start(command_table(), true, with_test_rule());
  // Set before the command runs, because the language header checked below follows this flag.
  set_english_ui(true);
  const std::string card = answer("link_preview", R"({"url":")" + page_url() + R"("})");
  EXPECT_EQ(values(card, "title"), std::vector<std::string>{"\"Başlık\""}) << card;
  EXPECT_EQ(values(card, "desc"), std::vector<std::string>{"\"Açıklama\""}) << card;
  const auto requests = server_.requests();
  // Must stop the test on failure, as the next line reads the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].headers.at("accept-language").starts_with("en")) << requests[0].headers.at("accept-language");
}

TEST_F(LinkPreviewCommand, RefusalsAnswerTheirTexts) {
  start(command_table(), true, with_test_rule());
  const struct {
    std::string url;
    std::string answer;
  } rows[] = {
      {"ftp://ornek.test/sayfa", "error: geçersiz bağlantı"},
      {"http://127.0.0.1:" + std::to_string(server_.port()) + "/sayfa", "error: bu adres için önizleme yapılmaz"},
      {"http://ornek.test:" + std::to_string(server_.port()) + "/yok", "error: sayfa açılamadı (404)"},
  };
  for (const auto& row : rows) EXPECT_EQ(answer("link_preview", R"({"url":")" + row.url + R"("})"), row.answer) << row.url;
  // A number for url fails in the argument check. Searching backwards from position 0 can match
  // just at the start, so this is a prefix test.
  EXPECT_EQ(answer("link_preview", R"({"url":5})").rfind("error: invalid args `url` for command `link_preview`: ", 0), 0u);
}

TEST_F(LinkPreviewCommand, WithoutThePreviewPoolTheCommandSaysItIsNotThere) {
  // Started without services, so there is no preview pool for the command to use.
  start(command_table());
  EXPECT_EQ(answer("link_preview", R"({"url":")" + page_url() + R"("})"), "error: bu komut henüz desteklenmiyor");
  // Shows that the command gave up before fetching, even though the page exists.
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace lumbrio::bridge::testing
