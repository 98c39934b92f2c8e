// The program's table through the dispatcher: every name answers once, and
// the decoding rules hold for the commands the pages really call.
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/update/tests/update_fixture.h"
#include "apps/desktop/update/texts.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>

namespace lumbrio::bridge::testing::command_table_test {
namespace {

using K = Answer::Kind;

// Runs the program's real command table and checks its names, the decoding of arguments and the
// order of refusals. The table is first walked by itself. RealTable then adds an active account,
// an accounts list and an update state, so that each command can be invoked and its answer
// compared. NoAccounts starts the same table without the accounts state, which shows what is
// checked first when several things are wanting.
TEST(CommandTable, NamesAreUniqueAndFourTakeRawBodies) {
  std::set<std::string_view> names, raw;
  for (const Command& c : command_table()) {
    // insert() reports false for a name already in the set, so the message names the second row
    // that uses it.
    EXPECT_TRUE(names.insert(c.name).second) << "named twice: " << c.name;
    if (c.raw) {
      raw.insert(c.name);
      EXPECT_EQ(c.runs, Runs::task) << c.name;
    }
  }
  // Comparing whole sets catches both a raw command added to the table and one taken out of it.
  EXPECT_EQ(raw, (std::set<std::string_view>{"send_file_bytes", "set_avatar_bytes", "sticker_add", "sticker_builtin"}));
}

// A profile that is opened but not registered, with the states the table's commands ask for.
// Commands that need a registration therefore answer with their own refusal, which the
// expectations below rely on.
class RealTable : public BridgeTest {
 protected:
  void SetUp() override {
    auto client = open("p1");
    activate(client);
    // ClientTest::accounts_ needs its qualifier: BridgeTest has a member of the same name that
    // hides it. Its last entry is the account just opened for p1. The list has to be set before
    // the first call.
    accounts_->set_list(AccountList{
        std::make_shared<accounts::Accounts>(accounts::AccountsConfig{.app_handle = hub_, .root = root_.path(), .prefix = "", .fixed = false, .open = {}},
                                             std::vector<accounts::AccountPtr>{ClientTest::accounts_.back()}, "p1"),
        runtime().blocking});
    start(command_table());
    // start() creates the dispatcher, so the update state can be handed to it only afterwards.
    dispatcher_->manage(std::make_shared<update::UpdateState>(update::UpdateEnv{
        .app_handle = hub_,
        .desktop = std::make_shared<update::testing::RecordingDesktop>(),
        .runtime = runtime().tasks.get_executor(),
        .blocking = runtime().blocking,
        .current = "0.13.9",
        .public_key = "",
        .clock = clock_,
        .launcher = std::make_shared<update::testing::RecordingLauncher>(),
    }));
  }
};

TEST_F(RealTable, EveryCommandAnswersExactlyOnce) {
  std::vector<std::uint64_t> calls;
  // All commands are invoked before the first answer is awaited, so calls may overlap. calls[i]
  // belongs to row i of the table, which the loop below depends on.
  for (const Command& c : command_table()) calls.push_back(invoke_json(std::string(c.name), "{}"));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Command& c = command_table()[i];
    const Answered a = answer_of(calls[i]);
    // What an empty argument object meets first on each command's road.
    std::string expected;
    // Arguments are decoded in the order the table lists them and the first failure ends the call,
    // so with `{}` the first required key is the one named in the error.
    const auto first_required = std::find_if(c.args().begin(), c.args().end(),
                                             [](const ArgSpec& s) { return !is_optional(s.type); });
    // The branches follow the dispatcher's own order: a raw command given JSON is refused before
    // its keys matter, then comes a missing key, then a command without a body. Only what passes
    // all three reaches the texts of single commands. A new command that fails on `{}` for a
    // reason of its own needs a branch here.
    if (c.raw)
      expected = RAW_EXPECTED_TEXT;
    else if (first_required != c.args().end())
      expected = fmt::format("invalid args `{0}` for command `{1}`: command {1} missing required key {0}",
                             first_required->key, c.name);
    else if (!c.body)
      expected = NOT_SUPPORTED_TEXT;
    else if (c.name == "set_username" || c.name == "check_update" || c.name == "ice_servers")
      expected = client::OFFLINE_TEXT;  // built bodies that need the server without a required key
    else if (c.name == "install_update")
      expected = update::texts::NOTHING_TO_INSTALL;
    else if (c.name == "avatar_data")
      expected = "profil fotoğrafı yok";  // the account has none
    else if (c.name == "camera_window_drag")
      expected = "pencere yok";  // no shell: no window to drag
    // No expectation means the command must succeed; its content is not compared, only that it is
    // no error.
    if (expected.empty()) {
      EXPECT_NE(a.kind, K::error) << c.name << ": " << a.text;
    } else {
      EXPECT_EQ(a.text, expected) << c.name;
    }
  }
  // Nothing answered twice, nothing unasked.
  const auto all = page_->answers.entries();
  // Each call was already answered once above, so an equal count leaves no room for extras, and
  // the ids below show that no call was answered twice.
  EXPECT_EQ(all.size(), calls.size());
  std::set<std::uint64_t> seen;
  for (const auto& a : all) EXPECT_TRUE(seen.insert(a.call).second) << a.call;
}

// The view is measured up to the first zero byte, so the sample must not contain one.
SecretBytes some_bytes() { return SecretBytes::copy_of(std::string_view("\x01\x02\x03")); }

TEST_F(RealTable, DecodesAsThePagesExpect) {
  // A text such as `mesaj yok` shows that decoding passed and the command's body ran. The limits
  // are tried on both sides: 4294967295 fits a u32 and is refused by the command itself as
  // `geçersiz süre`, while 4294967296 already fails in decoding. In the same way 256 is one more
  // than a u8 holds. Names are matched exactly, so case, blanks and extra letters all give `not
  // found`, with the name repeated as it was sent.
  const struct {
    const char* what;
    const char* name;
    const char* args;
    std::string expected;
  } cases[] = {
      {"letter case differs", "File_data", R"({"id":"m"})", "Command File_data not found"},
      {"a leading blank", " file_data", R"({"id":"m"})", "Command  file_data not found"},
      {"a trailing letter", "file_datax", R"({"id":"m"})", "Command file_datax not found"},
      {"26 bytes", "sticker_save_from_messages", "{}", "Command sticker_save_from_messages not found"},
      {"a plugin name is not the dispatcher's", "plugin:dialog|open", "{}", "Command plugin:dialog|open not found"},
      {"missing key", "file_data", "{}",
       "invalid args `id` for command `file_data`: command file_data missing required key id"},
      {"a payload that is no object has no keys", "file_data", "[\"m\"]",
       "invalid args `id` for command `file_data`: command file_data missing required key id"},
      {"no payload has no keys", "file_data", "",
       "invalid args `id` for command `file_data`: command file_data missing required key id"},
      {"a number for a text", "file_data", R"({"id":5})",
       "invalid args `id` for command `file_data`: invalid type: integer `5`, expected a string"},
      {"null for a required text", "file_data", R"({"id":null})",
       "invalid args `id` for command `file_data`: invalid type: null, expected a string"},
      {"extra keys are ignored", "file_data", R"({"id":"m","other":[1,2]})", "mesaj yok"},
      {"null optional is absent", "messages", R"({"conv":"c","before":null})", "[]"},
      {"negative u32", "messages", R"({"conv":"c","limit":-1})",
       "invalid args `limit` for command `messages`: invalid value: integer `-1`, expected u32"},
      {"the first failing argument ends the call", "messages", R"({"limit":-1})",
       "invalid args `conv` for command `messages`: command messages missing required key conv"},
      {"fraction for an integer", "messages", R"({"conv":"c","before":1.5})",
       "invalid args `before` for command `messages`: invalid type: floating point `1.5`, expected i64"},
      {"largest u32", "set_disappear", R"({"conv":"c","secs":4294967295})", "geçersiz süre"},
      {"one past the largest u32", "set_disappear", R"({"conv":"c","secs":4294967296})",
       "invalid args `secs` for command `set_disappear`: invalid value: integer `4294967296`, expected u32"},
      {"fractional numbers", "call_window_compact", R"({"on":true,"w":1.5,"h":200.25,"top":false})", "null"},
      {"a text for a number", "call_window_compact", R"({"on":true,"w":"1","h":2,"top":false})",
       "invalid args `w` for command `call_window_compact`: invalid type: string \"1\", expected f64"},
      {"a choice above 255", "vote", R"({"id":"m","choices":[1,256],"close":false})",
       "invalid args `choices` for command `vote`: invalid value: integer `256`, expected u8"},
      {"a record read by its own reader", "set_contact", R"({"conv":"c","patch":[true]})",
       "invalid args `patch` for command `set_contact`: invalid length 1, expected struct ContactPatch with 6 "
       "elements"},
      {"unparseable arguments", "file_data", "{",
       "invalid args `id` for command `file_data`: EOF while parsing an object at line 1 column 1"},
      {"a raw-body command given JSON", "send_file_bytes", R"({"conv":"c"})", "ham veri bekleniyordu"},
  };
  // Only the text is compared, so results and errors can share one column.
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.args).text, c.expected) << c.what;

  // A bytes payload is no error by itself: it fails when a key is looked up in it, so the commands
  // below that read no argument still answer.
  EXPECT_EQ(answer_of(invoke("file_data", some_bytes())).text,
            "invalid args `id` for command `file_data`: command file_data expected a value for key id but the IPC "
            "call used a bytes payload")
      << "bytes where an argument is read";
  EXPECT_EQ(answer_of(invoke("stories", some_bytes())).text, "[]") << "bytes to a command without arguments";
  EXPECT_EQ(answer_of(invoke("get_settings", some_bytes())).kind, K::json) << "bytes to a built one";
  // The refusal is the one for a profile without registration, so both the body and the `x-conv`
  // header were accepted before it.
  EXPECT_EQ(answer_of(invoke("send_file_bytes", some_bytes(), {{"x-conv", "c"}})).text, "kayıt yok")
      << "a raw body passes its first checks";
}

class NoAccounts : public BridgeTest {
 protected:
  // Neither the accounts state nor an update state is set up, so a call can have several faults at
  // once and the answer shows which is checked first.
  void SetUp() override { start(command_table(), /*managed=*/false); }
};

TEST_F(NoAccounts, StateComesBeforeArguments) {
  const std::string not_ready(ACCOUNTS_NOT_READY_TEXT);
  EXPECT_EQ(call("file_data", "{}").text, not_ready) << "before a missing argument";
  EXPECT_EQ(call("send_file_bytes", R"({"conv":"c"})").text, not_ready) << "before the raw-payload check";
  EXPECT_EQ(call("check_update").text, not_ready) << "the account before the update state";
  // This command is not bound to an account, so it gets as far as its own state, and the error
  // names the field and the command.
  EXPECT_EQ(call("update_state", "{}").text,
            "state not managed for field `u` on command `update_state`. You must call `.manage()` before using this "
            "command");
  EXPECT_EQ(call("account_switch", "{}").text,
            "state not managed for field `a` on command `account_switch`. You must call `.manage()` before using "
            "this command");
  // The missing key is reported here, where an account-bound command would have stopped at the
  // accounts first.
  EXPECT_EQ(call("set_language", "{}").text,
            "invalid args `lang` for command `set_language`: command set_language missing required key lang")
      << "an unbound command does not need the accounts";
}

}  // namespace
}  // namespace lumbrio::bridge::testing::command_table_test
