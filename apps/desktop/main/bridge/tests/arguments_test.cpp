// Record arguments through the dispatcher: each is read by its own reader
// into its typed value before the body runs, and a bad one ends the call with
// the "invalid args" text of its key.
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

namespace lumbrio::bridge::testing::arguments_test {
namespace {

using namespace table;
using enum ArgType;
namespace json = proto::json;

// Counts the runs of describe over all record types. It is atomic because bodies run on the
// dispatcher's executor while the test reads it from its own thread.
std::atomic<int> ran{0};

// These overloads turn a decoded value back into text, so a test compares what was understood and
// not what was sent. Extras given as [["u1","u2"]] come back as {"mentions":["u1","u2"]}, which
// shows that the array form filled the same member.
std::string summary(const proto::TextExtra& x) { return json::to_json(x); }
std::string summary(const client::calls::CallMeta& m) { return json::to_json(m); }
std::string summary(const proto::CallSignal& s) { return json::to_json(s); }
// An absent name shows as "-", and additions show as their number: name "Yeni" with one user gives
// "name Yeni add 1".
std::string summary(const proto::GroupPatch& p) {
  return "name " + p.name.value_or("-") + " add " + std::to_string(p.add.size());
}
std::string summary(const client::people::ContactPatch& p) {
  // Tests whether pinned is present before its value, so an explicit false prints "false" and a
  // missing one "-". Testing the value alone would merge the two.
  return std::string("pinned ") + (p.pinned ? (*p.pinned ? "true" : "false") : "-") + " nickname " +
         p.nickname.value_or("-");
}
// Writes a name, a colon, the extensions and a semicolon for each filter, as in "Resim: png JPG;".
// The letter case is kept, so the test would notice if the reader changed it.
std::string summary(const FileFilters& filters) {
  std::string out;
  for (const auto& f : filters) {
    out += f.name + ":";
    for (const auto& e : f.extensions) out += " " + e;
    out += ";";
  }
  return out;
}

// Answers what it was given as a JSON string; "absent" for an absent optional.
template <class T>
boost::asio::awaitable<Answer> describe(Call& call) {
  // Counted before anything else, so a run is noticed even if reading the argument then fails.
  ++ran;
  // Index 1 is the record, since the id stands at 0. find gives a pointer that is null for an
  // absent optional, where the test expects the word "absent".
  const T* value = call.args.find<T>(1);
  json::Writer w;
  // Writing a JSON string puts the answer in quotes. The test relies on that first quote to tell
  // an expected answer from an expected refusal.
  w.string(value ? summary(*value) : "absent");
  co_return Answer::json(std::move(w).take());
}

// A text before the record, so a record is read in its place among the others.
const Command RECORDS[] = {
    at_once("extra", Bound::none, {{"id", text}, {"x", opt_text_extra}}).with(describe<proto::TextExtra>),
    at_once("meta", Bound::none, {{"id", text}, {"meta", opt_call_meta}}).with(describe<client::calls::CallMeta>),
    at_once("signal", Bound::none, {{"id", text}, {"signal", call_signal}}).with(describe<proto::CallSignal>),
    at_once("group", Bound::none, {{"id", text}, {"patch", group_patch}}).with(describe<proto::GroupPatch>),
    at_once("contact", Bound::none, {{"id", text}, {"patch", contact_patch}})
        .with(describe<client::people::ContactPatch>),
    at_once("filters", Bound::none, {{"id", text}, {"filters", opt_file_filters}}).with(describe<FileFilters>),
};

// The commands are bound to nothing, so the dispatcher is started without accounts. The run
// counter is global and is reset before a test starts.
class RecordArguments : public BridgeTest {
 protected:
  void SetUp() override {
    ran = 0;
    start(RECORDS, /*managed=*/false);
  }
};

// The invalid-args text of a command's record key (the second).
std::string refused(std::string_view name, std::string_view reason) {
  // Builds the whole refusal from the table's own key, so the cases list just the reason. An
  // unknown command name gives a text that cannot match and so fails the case.
  for (const Command& c : RECORDS)
    if (c.name == name) return std::string(invalid_args(c.args()[1].key, name, reason).text());
  return "no command " + std::string(name);
}

TEST_F(RecordArguments, AreDecodedOnceIntoTheirTypesOrRefusedBeforeTheBody) {
  // Columns in the reasons count from the start of the record's own value, not of the payload:
  // null ends at column 4, and in {"s":"dans"} the unknown kind ends at column 11. The records by
  // position show the same for order: in a contact patch pinned comes first and the nickname
  // sixth, so five values are refused.
  const struct {
    const char* what;
    const char* name;
    // An empty text leaves the key out altogether, which is a different case from a key given as
    // null.
    std::string record;    // the record's member of the payload, after "id"
    std::string expected;  // the body's JSON answer (a string, so in quotes), or the reason of the refusal
  } cases[] = {
      // Valid records arrive typed.
      {"text extras", "extra", R"("x":{"mentions":["u1"]})", R"("{\"mentions\":[\"u1\"]}")"},
      {"text extras as an array", "extra", R"("x":[["u1","u2"]])", R"("{\"mentions\":[\"u1\",\"u2\"]}")"},
      {"call details", "meta", R"("meta":{"outcome":"missed","video":true})",
       R"("{\"outcome\":\"missed\",\"video\":true,\"durationMs\":null}")"},
      {"a call signal", "signal", R"("signal":{"s":"hangup","reason":"bitti"})",
       R"("{\"s\":\"hangup\",\"reason\":\"bitti\"}")"},
      {"a group patch", "group", R"("patch":{"name":"Yeni","add":["u1"]})", R"("name Yeni add 1")"},
      {"a contact patch by keys", "contact", R"("patch":{"pinned":true,"nickname":"Ayşe"})",
       R"("pinned true nickname Ayşe")"},
      {"a contact patch by position", "contact", R"("patch":[false,null,null,null,null,"A"])",
       R"("pinned false nickname A")"},
      {"file filters", "filters", R"("filters":[{"name":"Resim","extensions":["png","JPG"]}])", R"("Resim: png JPG;")"},
      // Optional records, absent or null.
      {"absent extras", "extra", "", R"("absent")"},
      {"null extras", "extra", R"("x":null)", R"("absent")"},
      {"null call details", "meta", R"("meta":null)", R"("absent")"},
      {"no filters", "filters", "", R"("absent")"},
      {"null filters", "filters", R"("filters":null)", R"("absent")"},
      // Required records, absent or null.
      {"no signal", "signal", "", "command signal missing required key signal"},
      {"a null contact patch", "contact", R"("patch":null)",
       "invalid type: null, expected struct ContactPatch at line 1 column 4"},
      // Wrong types.
      {"extras as a text", "extra", R"("x":"a")", "invalid type: string \"a\", expected struct TextExtra at line 1 column 3"},
      {"call details as a number", "meta", R"("meta":5)",
       "invalid type: integer `5`, expected struct CallMeta at line 1 column 1"},
      {"a signal as a list", "signal", R"("signal":[])",
       "invalid type: sequence, expected internally tagged enum CallSignal at line 1 column 2"},
      {"a group patch as true", "group", R"("patch":true)",
       "invalid type: boolean `true`, expected struct GroupPatch at line 1 column 4"},
      {"filters as an object", "filters", R"("filters":{"name":"x"})",
       "invalid type: map, expected a sequence at line 1 column 12"},
      // Malformed records.
      {"a key given twice", "contact", R"("patch":{"pinned":true,"pinned":false})",
       "duplicate field `pinned` at line 1 column 23"},
      {"a contact patch of five values", "contact", R"("patch":[true,null,null,null,null])",
       "invalid length 5, expected struct ContactPatch with 6 elements"},
      {"a signal of an unknown kind", "signal", R"("signal":{"s":"dans"})",
       "unknown variant `dans`, expected one of `offer`, `answer`, `ice`, `hangup`, `invite`, `roster`, `state` at "
       "line 1 column 11"},
      {"call details without their outcome", "meta", R"("meta":{"video":true})",
       "missing field `outcome` at line 1 column 14"},
      {"a mention that is no text", "extra", R"("x":{"mentions":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 14"},
      {"a filter without its name", "filters", R"("filters":[{"extensions":["jpg"]}])",
       "missing field `name` at line 1 column 23"},
      {"an extension that is a pattern", "filters", R"("filters":[{"name":"x","extensions":["*"]}])",
       std::string(FILTERS_INVALID_TEXT)},
      {"a filter without extensions", "filters", R"("filters":[{"name":"x","extensions":[]}])",
       std::string(FILTERS_INVALID_TEXT)},
      {"an extension past its length", "filters", R"("filters":[{"name":"x","extensions":["abcdefghijklmnopq"]}])",
       std::string(FILTERS_INVALID_TEXT)},
  };
  int answered = 0;
  for (const auto& c : cases) {
    // The comma is added just when there is a record: an empty one gives {"id":"i"}, and "x":null
    // gives {"id":"i","x":null}.
    const std::string args = R"({"id":"i")" + (c.record.empty() ? "" : "," + c.record) + "}";
    const Answered a = call(c.name, args);
    if (a.kind == Answer::Kind::json) ++answered;
    // An expected text that starts with a quote is compared as it stands; another one is a reason
    // and is wrapped into the full refusal first.
    EXPECT_EQ(a.text, c.expected.starts_with('"') ? c.expected : refused(c.name, c.expected)) << c.what;
  }
  // describe answers JSON whenever it finishes, so equal counts mean one run for each answered
  // case and none for the refused ones.
  EXPECT_EQ(ran.load(), answered) << "a refused record never reaches its body";
}

}  // namespace
}  // namespace lumbrio::bridge::testing::arguments_test
