// Reading and writing the settings record and its privacy rules: missing keys
// take the defaults, types are checked, repeated keys refused in stored text.
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/settings.h"
#include "tests/support/temp_profile.h"

#include <cmath>
#include <functional>
#include <string>

namespace lumbrio::store {
namespace {

// Pins the JSON form of the settings record and the behaviour of its two readers. Most tests feed
// one document to read_text, which parses stored text as it goes and reports positions, and to
// read_value, which first builds a parsed tree and then walks it. Both results are compared with a
// Settings built by with(), or with exact error texts. Other tests check that serialize refuses
// values that could not be read back, and the last one repeats the round trip through a real
// store.
const std::string DEFAULT_RULE = R"({"who":"","allow":[],"deny":[]})";
// This is the exact output for the defaults, so it also fixes key order, the decimal point in 1.0,
// and the writing of empty options as null instead of leaving them out. Adding, renaming or moving
// a field means changing this string.
const std::string DEFAULT_JSON =
    R"({"hideIp":true,"notifications":true,"notifyPreview":true,"theme":"system","sharePresence":true,)"
    R"("micId":null,"speakerId":null,"cameraId":null,"micGain":1.0,"outVolume":1.0,"storyPrivacy":"contacts",)"
    R"("storyList":[],"runInBackground":true,"accent":"violet","wallpaper":"aurora","privacy":{"messages":)" +
    DEFAULT_RULE + R"(,"calls":)" + DEFAULT_RULE + R"(,"groups":)" + DEFAULT_RULE + R"(,"presence":)" + DEFAULT_RULE +
    R"(,"photo":)" + DEFAULT_RULE + R"(,"about":)" + DEFAULT_RULE +
    R"(},"readReceipts":true,"appLock":null,"noise":"strong","camBg":"none","linkPreviews":true,"folders":null,)"
    R"("look":null})";

// Starts from the defaults, so an expected value names just the fields in which a case differs.
Settings with(const std::function<void(Settings&)>& change) {
  Settings s = Settings::defaults();
  change(s);
  return s;
}

// Both readers over the same document: the stored text and a parsed command argument.
Result<Settings> read_text(std::string_view text) { return Settings::deserialize(text); }
// Syntax errors stop at Document::parse, so deserialize_value sees a well-formed tree.
Result<Settings> read_value(std::string_view text) {
  auto doc = proto::json::Document::parse(text);
  if (!doc) return doc.error();
  return Settings::deserialize_value(doc->root());
}

TEST(SettingsRecord, DefaultsAreWrittenWithEveryKeyInOrder) {
  auto json = Settings::defaults().serialize();
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, DEFAULT_JSON);
  EXPECT_EQ(read_text(*json).value(), Settings::defaults());
  // An empty object is enough: each missing key takes its default, which lets older records
  // without newer keys load.
  EXPECT_EQ(read_text("{}").value(), Settings::defaults());
}

TEST(SettingsRecord, BothReadersAcceptTheSameDocuments) {
  const struct {
    const char* what;
    const char* text;
    Settings expected;
  } cases[] = {
      {"one key, the rest default", R"({"theme":"dark"})", with([](Settings& s) { s.theme = "dark"; })},
      {"last five keys missing",
       R"({"hideIp":false,"notifications":true,"notifyPreview":true,"theme":"system","sharePresence":true,)"
       R"("micId":null,"speakerId":null,"cameraId":null,"micGain":1,"outVolume":1,"storyPrivacy":"contacts",)"
       R"("storyList":[],"runInBackground":true,"accent":"violet","wallpaper":"aurora","privacy":{},)"
       R"("readReceipts":true,"appLock":null})",
       with([](Settings& s) { s.hide_ip = false; })},
      {"keys differing in case or spelling are unknown", R"({"HideIp":false,"hide_ip":false,"x":{"a":[1,{"b":2}]}})",
       Settings::defaults()},
      {"null device id is none, empty is empty", R"({"micId":null,"speakerId":"","cameraId":"cam-1"})",
       with([](Settings& s) {
         // An empty string is a present device id and must stay distinct from null, which leaves
         // mic_id unset.
         s.speaker_id = "";
         s.camera_id = "cam-1";
       })},
      {"floats are not clamped", R"({"micGain":2,"outVolume":-3.5})", with([](Settings& s) {
         // The JSON integer 2 is accepted for a float field. Neither value is pulled into a range
         // here, so code using the gains must expect values such as -3.5.
         s.mic_gain = 2.0f;
         s.out_volume = -3.5f;
       })},
      {"a number too small for a float is its nearest float", R"({"micGain":1e-50,"outVolume":-1e-46})",
       with([](Settings& s) {
         // The smallest positive 32-bit float is about 1.4e-45, so 1e-50 and -1e-46 round to zero
         // and the second keeps its sign. Underflow is accepted, while overflow is refused in a
         // later test.
         s.mic_gain = 0.0f;
         s.out_volume = -0.0f;
       })},
      {"front-end values kept as they are", R"({"look":{"a":[1,2.50]},"folders":[],"appLock":"pin"})",
       with([](Settings& s) {
         // These fields hold raw JSON text, so 2.50 keeps its last zero. Parsing and rewriting the
         // value would lose it.
         s.look.json = R"({"a":[1,2.50]})";
         s.folders.json = "[]";
         // The raw text of a string includes its quotes: app_lock.json holds "pin" with both quote
         // marks, not the bare word.
         s.app_lock.json = R"("pin")";
       })},
      {"a theme nobody knows is kept", R"({"theme":"neon","storyList":["u1","u2"]})", with([](Settings& s) {
         // The theme is free text to the readers, so code that uses it has to cope with names it
         // does not know.
         s.theme = "neon";
         s.story_list = {"u1", "u2"};
       })},
      {"privacy rules with missing members and extra keys",
       R"({"privacy":{"stories":{},"calls":{"who":"nobody","allow":["u1"]},"photo":{"deny":["u2"],"x":null}}})",
       with([](Settings& s) {
         // The unknown "stories" rule is skipped, and the missing deny list becomes empty without
         // affecting who or allow.
         s.privacy.calls = {"nobody", {"u1"}, {}};
         s.privacy.photo = {"", {}, {"u2"}};
       })},
  };
  for (const auto& c : cases) {
    // Both readers have the same signature, so one loop can run each case through both and hold
    // them to the same result.
    for (auto* reader : {&read_text, &read_value}) {
      auto read = reader(c.text);
      ASSERT_TRUE(read) << c.what << ": " << read.error().text();
      EXPECT_EQ(*read, c.expected) << c.what;
    }
  }
}

TEST(SettingsRecord, WrongTypesFailTheWholeRecord) {
  // The position is that of the last character read. In {"micId":5} the 5 is column 10; in
  // {"micGain":"1"} the string spans columns 12 to 14, so the error says 14. A parsed tree has no
  // positions, so the second message is the first without its ending.
  const struct {
    const char* text;
    const char* text_error;   // the stored-text reader, with the position
    const char* value_error;  // the command-argument reader
  } cases[] = {
      {R"({"micId":5})", "invalid type: integer `5`, expected a string at line 1 column 10",
       "invalid type: integer `5`, expected a string"},
      {R"({"micGain":"1"})", "invalid type: string \"1\", expected f32 at line 1 column 14",
       "invalid type: string \"1\", expected f32"},
      {R"({"hideIp":null})", "invalid type: null, expected a boolean at line 1 column 14",
       "invalid type: null, expected a boolean"},
      {R"({"hideIp":1})", "invalid type: integer `1`, expected a boolean at line 1 column 11",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"storyList":null})", "invalid type: null, expected a sequence at line 1 column 17",
       "invalid type: null, expected a sequence"},
      {R"({"storyList":["a",2]})", "invalid type: integer `2`, expected a string at line 1 column 19",
       "invalid type: integer `2`, expected a string"},
      {"null", "invalid type: null, expected struct Settings at line 1 column 4",
       "invalid type: null, expected struct Settings"},
      {R"({"privacy":{"calls":{"who":null}}})", "invalid type: null, expected a string at line 1 column 31",
       "invalid type: null, expected a string"},
      {R"({"privacy":{"calls":{"allow":"u1"}}})",
       "invalid type: string \"u1\", expected a sequence at line 1 column 33",
       "invalid type: string \"u1\", expected a sequence"},
  };
  for (const auto& c : cases) {
    auto text = read_text(c.text);
    ASSERT_FALSE(text) << c.text;
    EXPECT_EQ(text.error().text(), c.text_error);
    auto value = read_value(c.text);
    ASSERT_FALSE(value) << c.text;
    EXPECT_EQ(value.error().text(), c.value_error);
  }
}

TEST(SettingsRecord, StoredTextRefusesRepeatsAndMalformedSkippedValues) {
  // A repeat is refused at the key, before its value is read: the second "theme" ends at column
  // 20. The unknown key's value is still checked for syntax while skipped, so the stray brace at
  // column 15 is an error.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"theme":"a","theme":"b"})", "duplicate field `theme` at line 1 column 20"},
      {R"({"privacy":{"calls":{"who":"contacts","who":"nobody"}}})", "duplicate field `who` at line 1 column 43"},
      {R"({"unknown":[1,}})", "expected value at line 1 column 15"},
  };
  for (const auto& [text, error] : cases) {
    auto read = read_text(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().text(), error);
  }
  // A parsed argument refuses them as well, without a position.
  auto repeated = read_value(R"({"privacy":{"about":{"deny":[],"deny":["u1"]}}})");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().text(), "duplicate field `deny`");
}

TEST(SettingsRecord, RepeatedUnknownKeysAreSkippedByBothReaders) {
  // Repeats of unknown keys are tolerated at three depths: the record, the privacy object and a
  // single rule. A repeat check that covered unknown names too would break this.
  for (const char* text : {R"({"x":1,"x":2,"theme":"dark"})", R"({"theme":"dark","privacy":{"zz":1,"zz":1}})",
                           R"({"theme":"dark","privacy":{"calls":{"who":"nobody","zz":[],"zz":{}}}})"}) {
    auto from_text = read_text(text);
    ASSERT_TRUE(from_text) << text << ": " << from_text.error().text();
    EXPECT_EQ(from_text->theme, "dark") << text;
    auto from_value = read_value(text);
    ASSERT_TRUE(from_value) << text << ": " << from_value.error().text();
    // Comparing whole records also shows that the skipped keys left no trace in the other fields.
    EXPECT_EQ(*from_value, *from_text) << text;
  }
}

TEST(SettingsRecord, WrittenRecordReadsBackEqual) {
  const Settings s = with([](Settings& s) {
    s.hide_ip = false;
    // The quotes inside the name must be escaped on writing and restored on reading.
    s.mic_id = "mikrofon \"1\"";
    // 0.1 has no exact binary form, so the written digits must be enough to give the same 32-bit
    // float back. The 1e-7 below does the same for a very small number.
    s.mic_gain = 0.1f;
    s.out_volume = 1e-7f;
    s.story_list = {"ç", "ğ"};
    s.privacy.presence = {"contacts", {"u1"}, {"u2", "u3"}};
    s.look.json = R"({"z":1,"a":[true,null]})";
  });
  auto json = s.serialize();
  ASSERT_TRUE(json);
  // The untouched groups rule is written in full, directly before presence, so a changed rule
  // neither moves nor hides its neighbours.
  EXPECT_NE(json->find(R"("groups":{"who":"","allow":[],"deny":[]},"presence":{"who":"contacts")"),
            std::string::npos);
  EXPECT_EQ(read_text(*json).value(), s);
}

TEST(SettingsRecord, FloatsThatCouldNotBeReadBackAreRefused) {
  // From a command argument: a number no 32-bit float holds.
  const std::pair<const char*, const char*> arguments[] = {
      {R"({"micGain":1e39})", "micGain geçerli bir sayı değil"},
      {R"({"outVolume":-3.5e38})", "outVolume geçerli bir sayı değil"},
  };
  // The largest 32-bit float is about 3.4e38, so 1e39 and -3.5e38 are valid JSON numbers that
  // would turn into infinity. The message names the field concerned.
  for (const auto& [text, error] : arguments) {
    auto read = read_value(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().text(), error);
  }
  // Written from code: never stored, so the stored record stays readable.
  EXPECT_EQ(with([](Settings& s) { s.mic_gain = INFINITY; }).serialize().error().text(),
            "micGain geçerli bir sayı değil");
  // JSON has no way to write NaN or infinity, so serialize must return an error instead of text
  // that the reader could not take back.
  EXPECT_EQ(with([](Settings& s) { s.out_volume = NAN; }).serialize().error().text(),
            "outVolume geçerli bir sayı değil");
}

TEST(SettingsRecord, SkippedValueOfAnUnknownKeyIsNotLimited) {
  // Builds 200 nested arrays under an unknown key. A depth limit below that on skipped values
  // would make the whole record unreadable because of a key nobody uses.
  const std::string deep = R"({"theme":"dark","eski":)" + std::string(200, '[') + std::string(200, ']') + "}";
  auto read = read_text(deep);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->theme, "dark");
}

TEST(SettingsRecord, EachReaderBlamesTheFirstBadValueInItsOwnOrder) {
  // Each case holds two faults, and the one reported reveals the order of reading. In the first,
  // text order meets theme before hideIp, while key order meets hideIp first, since h sorts before
  // t.
  const struct {
    const char* proves;
    const char* text;
    const char* text_error;   // order of the text
    const char* value_error;  // ascending byte order of the keys
  } cases[] = {
      {"text order, not declared order", R"({"theme":true,"hideIp":5})",
       "invalid type: boolean `true`, expected a string at line 1 column 13",
       "invalid type: integer `5`, expected a boolean"},
      {"key order on a parsed tree", R"({"theme":1,"accent":true})",
       "invalid type: integer `1`, expected a string at line 1 column 10",
       "invalid type: boolean `true`, expected a string"},
      {"a bad value before its repeat", R"({"theme":1,"theme":"x"})",
       "invalid type: integer `1`, expected a string at line 1 column 10", nullptr},
      {"inside privacy too", R"({"privacy":{"photo":{"who":1},"about":{"who":2}}})",
       "invalid type: integer `1`, expected a string at line 1 column 28",
       "invalid type: integer `2`, expected a string"},
  };
  for (const auto& c : cases) {
    // Adds the case description to failures in this round, because the assertions below carry no
    // message of their own.
    SCOPED_TRACE(c.proves);
    auto text = read_text(c.text);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), c.text_error);
    // The case with a repeated key has no expected text for the parsed reader, so just the text
    // reader is checked there.
    if (!c.value_error) continue;
    auto value = read_value(c.text);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().text(), c.value_error);
  }
}

class StoredSettings : public testing::TempProfile {};

TEST_F(StoredSettings, RoundTripThroughTheStoreAndRefuseUnreadable) {
  Store& store = open();
  const Settings dark = with([](Settings& s) { s.theme = "dark"; });
  ASSERT_TRUE(kv_put(store, kv_keys::SETTINGS, dark));
  auto read = kv_get_settings(store);
  // There are two layers to check before using the value: the read may fail, or it may succeed and
  // find no record.
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, dark);

  // Serializing fails, so the put must return that error and leave the stored record alone; the
  // last line confirms that the dark settings are still there.
  auto refused = kv_put(store, kv_keys::SETTINGS, with([](Settings& s) { s.mic_gain = INFINITY; }));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "micGain geçerli bir sayı değil");
  EXPECT_EQ(kv_get_settings(store).value().value(), dark);
}

}  // namespace
}  // namespace lumbrio::store
