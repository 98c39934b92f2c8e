/*
 * Checks the JSON codec by exact results: the bytes it writes, the values it reads back, and the
 * wording, line and column of its errors. Small structs are described to the codec through Record
 * and Tagged specializations, and the tests then drive them along two reading routes. One goes
 * straight from text to a typed value with from_json; the other parses a Document first and
 * converts its root with from_json_value. The routes differ on purpose in how they treat repeated
 * keys, surplus array elements and positions, so an expectation for one does not carry over to the
 * other.
 */
#include "proto/json_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lumbrio::proto::json {

// Small records exercising every rule of the core.
struct Inner {
  std::string name;
  std::uint8_t kind = 0;
  friend bool operator==(const Inner&, const Inner&) = default;
};
// The key strings here are the JSON member names, and the record name is what type errors print,
// as in "expected struct Inner".
template <>
struct Record<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::tuple{field("name", &Inner::name), field("kind", &Inner::kind)};
};

// Covers the integer widths whose limits are tested, plus an optional, a list of nested records
// and a defaulted flag. Tests initialise it positionally, so reordering members changes their
// meaning.
struct Sample {
  std::uint64_t id = 0;
  std::uint32_t count = 0;
  std::int64_t ts = 0;
  std::optional<std::string> note;
  std::vector<Inner> items;
  bool flag = false;
  friend bool operator==(const Sample&, const Sample&) = default;
};
// The tuple order is part of the contract: it sets the order of written members, the positions
// when a record is read from an array, and which missing field is reported first. items needs both
// flags, since omit_empty drops an empty list on writing and defaulted lets the reader accept its
// absence.
template <>
struct Record<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields =
      std::tuple{field("id", &Sample::id), field("count", &Sample::count), field("ts", &Sample::ts),
                 field("note", &Sample::note), field("items", &Sample::items, defaulted | omit_empty),
                 field("flag", &Sample::flag, defaulted)};
};

struct Ping {
  friend bool operator==(const Ping&, const Ping&) = default;
};
struct Named {
  std::string who;
  std::optional<Inner> inner;
  friend bool operator==(const Named&, const Named&) = default;
};
// variant is the tag's value in the text, while name is a separate label. With an empty field
// tuple, the tag is the whole object: {"t":"ping"}.
template <>
struct Record<Ping> {
  static constexpr std::string_view name = "Msg::Ping";
  static constexpr std::string_view variant = "ping";
  static constexpr auto fields = std::tuple{};
};
// inner has omit_empty but not defaulted; being optional, it can still be absent when read, so a
// Named without it survives a round trip.
template <>
struct Record<Named> {
  static constexpr std::string_view name = "Msg::Named";
  static constexpr std::string_view variant = "named";
  static constexpr auto fields = std::tuple{field("who", &Named::who), field("inner", &Named::inner, omit_empty)};
};
using Msg = std::variant<Ping, Named>;
// The variant name is stored in the member "t" beside the variant's own fields, not in a wrapping
// object. The writer puts it first, but the reader accepts it in any position.
template <>
struct Tagged<Msg> {
  static constexpr std::string_view name = "Msg";
  static constexpr std::string_view tag = "t";
};

// The default gain is 1.0 rather than 0, so a test can tell a kept default from a zeroed value.
// There is no operator== here; tests compare the members one by one.
struct Prefs {
  float gain = 1.0f;
  RawJson extra;
};
template <>
struct Record<Prefs> {
  static constexpr std::string_view name = "Prefs";
  static constexpr auto fields =
      std::tuple{field("gain", &Prefs::gain, defaulted), field("extra", &Prefs::extra, defaulted)};
};

namespace {

// Folds success into the text "(read)", so one string comparison covers both outcomes and an
// unexpected success shows up as a plain mismatch. T cannot be deduced and must be given by the
// caller.
template <class T>
std::string read_error(std::string_view text) {
  auto r = from_json<T>(text);
  return r ? std::string("(read)") : r.error().text();
}

TEST(JsonWriter, EscapesOnlyWhatMustBeEscaped) {
  Writer w;
  w.string("\"\\\t\x01/ş\x7f\b\f\n\r\x1f");
  EXPECT_EQ(w.str(), "\"\\\"\\\\\\t\\u0001/ş\x7f\\b\\f\\n\\r\\u001f\"");
}

TEST(JsonWriter, WritesCompactInDeclaredOrder) {
  // Uses the maximum of each unsigned width. kind 255 must come out as a number, although
  // std::uint8_t is usually a character type that streams would print as a character.
  Sample s{18446744073709551615ull, 4294967295u, -5, std::nullopt, {{"a", 0}, {"b", 255}}, true};
  EXPECT_EQ(to_json(s),
            "{\"id\":18446744073709551615,\"count\":4294967295,\"ts\":-5,\"note\":null,"
            "\"items\":[{\"name\":\"a\",\"kind\":0},{\"name\":\"b\",\"kind\":255}],\"flag\":true}");
  // Shows the three treatments of an empty value: an absent optional is written as null, an empty
  // omit_empty list disappears, and a defaulted flag is still written as false.
  Sample empty;
  EXPECT_EQ(to_json(empty), "{\"id\":0,\"count\":0,\"ts\":0,\"note\":null,\"flag\":false}");
  EXPECT_EQ(to_json(Msg{Ping{}}), "{\"t\":\"ping\"}");
  EXPECT_EQ(to_json(Msg{Named{"x", Inner{"n", 1}}}), "{\"t\":\"named\",\"who\":\"x\",\"inner\":{\"name\":\"n\",\"kind\":1}}");
}

TEST(JsonWriter, FloatsInShortestForm) {
  // A whole value written without an exponent keeps ".0", so 1.0f stays recognisable as a float,
  // while 1e20 gets none. Infinity and NaN have no JSON form and become null.
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1.0"}, {0.5f, "0.5"}, {0.1f, "0.1"}, {1e20f, "1e20"}, {1.5e-7f, "1.5e-7"}, {-2.25f, "-2.25"},
      {INFINITY, "null"}, {NAN, "null"},
  };
  for (const auto& [value, text] : cases) {
    Writer w;
    w.f32(value);
    EXPECT_EQ(w.str(), text);
  }
}

TEST(JsonReader, RoundTripsRecordsAndVariants) {
  const Sample s{7, 9, -1, "ş\"x", {{"i", 3}}, true};
  EXPECT_EQ(from_json<Sample>(to_json(s)).value(), s);
  const Msg m = Named{"w", std::nullopt};
  EXPECT_EQ(from_json<Msg>(to_json(m)).value(), m);
  // Here "who" arrives before the reader can know which variant it belongs to, so members ahead of
  // the tag must be kept until the tag is found.
  EXPECT_EQ(from_json<Msg>("{\"who\":\"w\",\"t\":\"named\"}").value(), m) << "tag member last";
}

TEST(JsonReader, IntegerWidthsAndNumberForms) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;  // nullptr: reads
  };
  // Columns count from 1 and point at the last character of the offending value: {"id": takes 6
  // columns, so a 20-digit number ends at 26. A whole number too large for the field is an
  // "invalid value", but one beyond u64 turns into a floating point and is an "invalid type". That
  // is why 9223372036854775808, which still fits u64, is shown as an integer.
  const Case cases[] = {
      {"u64 max", R"({"id":18446744073709551615,"count":0,"ts":0})", nullptr},
      {"beyond u64", R"({"id":18446744073709551616,"count":0,"ts":0})",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 26"},
      {"u32 max", R"({"id":0,"count":4294967295,"ts":0})", nullptr},
      {"beyond u32", R"({"id":0,"count":4294967296,"ts":0})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 26"},
      {"negative for unsigned", R"({"id":0,"count":-1,"ts":0})",
       "invalid value: integer `-1`, expected u32 at line 1 column 18"},
      {"integral float", R"({"id":0,"count":7.0,"ts":0})",
       "invalid type: floating point `7.0`, expected u32 at line 1 column 19"},
      {"exponent", R"({"id":1e2,"count":0,"ts":0})", "invalid type: floating point `100.0`, expected u64 at line 1 column 9"},
      {"i64 min", R"({"id":0,"count":0,"ts":-9223372036854775808})", nullptr},
      {"beyond i64", R"({"id":0,"count":0,"ts":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 42"},
      {"string for integer", R"({"id":0,"count":0,"ts":"5"})", "invalid type: string \"5\", expected i64 at line 1 column 26"},
      {"u8 beyond", R"({"id":0,"count":0,"ts":0,"items":[{"name":"a","kind":256}]})",
       "invalid value: integer `256`, expected u8 at line 1 column 56"},
  };
  // A null error is mapped to "(read)" first, because comparing a std::string with a null const
  // char* is undefined behaviour.
  for (const auto& c : cases) EXPECT_EQ(read_error<Sample>(c.text), c.error ? c.error : "(read)") << c.what;
}

TEST(JsonReader, MembersMissingNullUnknownAndRepeated) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  };
  // Null stands for absence only where the field is optional; defaulted covers a missing member,
  // not a null one. Repeats are refused for known keys, at the end of the second key (column 12
  // for id), and ignored for unknown ones. A missing field is reported at the closing brace.
  const Case cases[] = {
      {"several missing names the first declared", R"({"ts":0})", "missing field `id` at line 1 column 8"},
      {"optional null reads as absent", R"({"id":0,"count":0,"ts":0,"note":null})", nullptr},
      {"null for a required field", R"({"id":null,"count":0,"ts":0})", "invalid type: null, expected u64 at line 1 column 10"},
      {"null for a defaulted field", R"({"id":0,"count":0,"ts":0,"flag":null})",
       "invalid type: null, expected a boolean at line 1 column 36"},
      {"unknown member with deep value", R"({"x":{"a":[1,{"b":[null,{"c":"d"}]}]},"id":0,"count":0,"ts":0})", nullptr},
      {"known key twice", R"({"id":0,"id":0,"count":0,"ts":0})", "duplicate field `id` at line 1 column 12"},
      {"unknown key twice", R"({"x":1,"x":2,"id":0,"count":0,"ts":0})", nullptr},
      {"record given a string", R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
      {"nested record wrong type", R"({"id":0,"count":0,"ts":0,"items":[5]})",
       "invalid type: integer `5`, expected struct Inner at line 1 column 35"},
      {"list given an object", R"({"id":0,"count":0,"ts":0,"items":{}})",
       "invalid type: map, expected a sequence at line 1 column 35"},
      {"trailing line feed", "{\"id\":0,\"count\":0,\"ts\":0}\n", nullptr},
      {"second value", R"({"id":0,"count":0,"ts":0}{})", "trailing characters at line 1 column 26"},
      {"multi-line position", "{\"id\":0,\n\"count\":0,\n\"ts\":x}", "expected value at line 3 column 6"},
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"cut off", R"({"id":)", "EOF while parsing a value at line 1 column 6"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Sample>(c.text), c.error ? c.error : "(read)") << c.what;
}

TEST(JsonReader, TagRulesAndPositions) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  };
  // Errors about the tag carry a position, but errors in the chosen variant's fields do not, at
  // any depth. Repeated keys are still refused on this route, for the tag and for the fields
  // alike.
  const Case cases[] = {
      {"unknown name lists every variant", R"({"t":"hello"})",
       "unknown variant `hello`, expected one of `ping`, `named` at line 1 column 12"},
      {"missing tag", R"({"who":"a"})", "missing field `t` at line 1 column 11"},
      {"second tag", R"({"t":"ping","t":"ping"})", "duplicate field `t` at line 1 column 15"},
      {"tag not a string", R"({"t":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 6"},
      {"variant fields carry no position", R"({"t":"named"})", "missing field `who`"},
      {"nested record in a variant carries no position", R"({"t":"named","who":"a","inner":{"name":"n"}})",
       "missing field `kind`"},
      {"duplicate inside variant fields", R"({"t":"named","who":"a","who":"b"})", "duplicate field `who`"},
      {"not an object", R"("ping")", "invalid type: string \"ping\", expected internally tagged enum Msg at line 1 column 6"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Msg>(c.text), c.error) << c.what;
}

TEST(JsonReader, ValuePathLetsTheLaterKeyWin) {
  // The later entry replaces the earlier one before any conversion: the tag becomes named, who
  // becomes b, and the number 5 given for name never causes a type error because "n" has taken its
  // place.
  auto doc = Document::parse(R"({"t":"ping","t":"named","who":"a","who":"b","inner":{"name":5,"name":"n","kind":2}})");
  ASSERT_TRUE(doc);
  auto m = from_json_value<Msg>(doc->root());
  ASSERT_TRUE(m) << m.error().text();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(std::get<Named>(*m), (Named{"b", Inner{"n", 2}}));
  auto bad = Document::parse(R"({"t":"named"})");
  EXPECT_EQ(from_json_value<Msg>(bad->root()).error().text(), "missing field `who`");
}

TEST(JsonReader, RecordsReadFromArraysOfTheirFields) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  };
  // Elements match fields by position. [7,9] stops before ts, which is required, and fails with
  // length 2; [7,9,-1,"n"] leaves out only items and flag, which are defaulted. With a seventh
  // element the text reader fails at the comma after the sixth value, column 20.
  const Case cases[] = {
      {"values in declared order", R"([7,9,-1,"n",[["i",3]],true])", nullptr},
      {"trailing defaulted fields may be missing", R"([7,9,-1,"n"])", nullptr},
      {"a required element missing", R"([7,9])", "invalid length 2, expected struct Sample with 6 elements at line 1 column 5"},
      {"one element too many", R"([7,9,-1,"n",[],true,1])", "trailing characters at line 1 column 20"},
      {"trailing comma", R"([7,9,-1,])", "trailing comma at line 1 column 9"},
      {"trailing comma in an object", R"({"id":1,})", "trailing comma at line 1 column 9"},
      {"brace closing an array", R"([7,})", "expected value at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Sample>(c.text), c.error ? c.error : "(read)") << c.what;
  EXPECT_EQ(from_json<Sample>(R"([7,9,-1,"n",[["i",3]],true])").value(),
            (Sample{7, 9, -1, "n", {{"i", 3}}, true}));
  // The same seven elements through a parsed tree give a length error without a position, because
  // the element count is known there.
  auto doc = Document::parse(R"([7,9,-1,"n",[],true,1])");
  EXPECT_EQ(from_json_value<Sample>(doc->root()).error().text(), "invalid length 7, expected fewer elements in array");
  EXPECT_EQ(from_json<Prefs>("[]").value().gain, 1.0f) << "an empty array gives the defaults";
}

TEST(JsonWriter, SecretWriterGrowsAndWritesTheSameText) {
  // The 5000-byte note far exceeds the 8 passed to Writer::secret, so the text has to survive
  // growth. Comparing with to_json shows that both kinds of writer produce identical output.
  const Sample s{7, 9, -1, std::string(5000, 'x'), {{"i", 3}}, true};
  Writer w = Writer::secret(8);
  write(w, s);
  EXPECT_EQ(w.str(), to_json(s));
}

TEST(JsonReader, NestingLimitWhereTheReaderDescends) {
  // Builds nested arrays: deep(2) is [[]].
  auto deep = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  struct Case {
    const char* proves;
    std::string error;  // "(read)" when it reads
    std::string got;
  };
  // The enclosing object counts as a level, so 126 brackets inside it make 127 and read, while 127
  // make 128 and fail. The column marks the first bracket too many: {"extra": takes 9 columns, and
  // 9 + 127 = 136. In the last case column 4101 is the 4096th bracket after the 5 columns of
  // {"x":, so that text depends on MAX_PARSE_DEPTH.
  const Case cases[] = {
      {"a skipped unknown value is not limited", "(read)",
       read_error<Sample>("{\"x\":" + deep(200) + ",\"id\":0,\"count\":0,\"ts\":0}")},
      {"a value taken whole may reach 127 levels", "(read)", read_error<Prefs>("{\"extra\":" + deep(126) + "}")},
      {"one level more fails at its bracket", "recursion limit exceeded at line 1 column 136",
       read_error<Prefs>("{\"extra\":" + deep(127) + "}")},
      {"a variant takes every member whole, unknown ones too", "recursion limit exceeded at line 1 column 143",
       read_error<Msg>("{\"t\":\"ping\",\"x\":" + deep(127) + "}")},
      {"the parser's own bound", "recursion limit exceeded at line 1 column 4101",
       read_error<Sample>("{\"x\":" + deep(MAX_PARSE_DEPTH) + "}")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error) << c.proves;
  // A parsed tree is limited everywhere.
  auto tree = Document::parse("{\"x\":" + deep(127) + "}");
  // The typed reader skips such an unknown member even at 200 levels, but a tree has to hold it,
  // so the limit applies: 5 + 127 = 132.
  ASSERT_FALSE(tree);
  EXPECT_EQ(tree.error().text(), "recursion limit exceeded at line 1 column 132");
}

TEST(JsonReader, TheWholeTextIsRead) {
  using namespace std::string_literals;
  struct Case {
    const char* proves;
    // Must be a std::string built from an s literal; a plain const char* would end at the first
    // NUL and the cases would test nothing.
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"a NUL after the value is a trailing character", "{\"t\":\"ping\"}\0{\"t\":\"named\",\"who\":\"x\"}"s,
       "trailing characters at line 1 column 13"},
      {"a NUL after trailing white space", "{\"t\":\"ping\"} \0"s, "trailing characters at line 1 column 14"},
      {"a NUL inside a string", "{\"t\":\"pi\0ng\"}"s,
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Msg>(c.text), c.error) << c.proves;
}

TEST(JsonReader, ZeroWithAHugeExponentIsZero) {
  struct Case {
    const char* proves;
    const char* text;
    const char* error;
  };
  // A zero mantissa makes the value zero whatever the exponent, so 0e400 is not out of range and
  // gets as far as the u32 type check. Range is checked even inside skipped members: 1e400 is
  // refused, at its first character (column 13) and not its last.
  const Case cases[] = {
      {"a typed field gives its type error", R"({"id":0,"count":0e400,"ts":0})",
       "invalid type: floating point `0.0`, expected u32 at line 1 column 21"},
      {"an unknown member is skipped", R"({"x":[-0e2235,0.00E+999],"id":0,"count":0,"ts":0})", "(read)"},
      {"a number beyond the range is still refused", R"({"x":[0e999,1e400],"id":0,"count":0,"ts":0})",
       "number out of range at line 1 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Sample>(c.text), c.error) << c.proves;
}

TEST(JsonReader, StringsDecodeEscapesAndRefuseBadText) {
  struct Case {
    const char* what;
    std::string text;
    const char* name;   // expected decoded value, or nullptr
    const char* error;  // expected error, or nullptr
  };
  // Both kinds of lone surrogate give the same message but different columns: a leading one is
  // reported where its escape starts (10), a trailing one just after its escape (16).
  const Case cases[] = {
      {"surrogate pair", R"({"name":"\ud83d\ude00\u015f","kind":0})", "😀ş", nullptr},
      {"short escapes", R"({"name":"\"\\\/\b\f\n\r\t","kind":0})", "\"\\/\b\f\n\r\t", nullptr},
      {"raw control byte", "{\"name\":\"a\x01\",\"kind\":0}", nullptr,
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {"invalid utf-8", "{\"name\":\"\xff\",\"kind\":0}", nullptr, "invalid unicode code point at line 1 column 10"},
      // The encoding check reads the bytes a lead byte promises before it
      // looks at them: never past the copy it parses.
      {"a text ending in a four-byte lead", "\"" + std::string(27, 'a') + "\xf1", nullptr,
       "invalid unicode code point at line 1 column 29"},
      {"a text ending in a three-byte lead", "\"" + std::string(40, 'a') + "\xe2", nullptr,
       "invalid unicode code point at line 1 column 42"},
      {"a text ending in a four-byte lead and one continuation", "\"" + std::string(30, 'a') + "\xf0\x9f", nullptr,
       "invalid unicode code point at line 1 column 32"},
      {"lone surrogate", R"({"name":"\ud83d","kind":0})", nullptr, "lone leading surrogate in hex escape at line 1 column 10"},
      {"lone trailing surrogate", R"({"name":"\udc00","kind":0})", nullptr,
       "lone leading surrogate in hex escape at line 1 column 16"},
      {"lone trailing surrogate in a key", R"({"\udfff":1})", nullptr, "lone leading surrogate in hex escape at line 1 column 9"},
  };
  for (const auto& c : cases) {
    auto r = from_json<Inner>(c.text);
    // Exactly one of name and error is set in each case, and name decides whether the text is
    // expected to read.
    if (c.name) {
      ASSERT_TRUE(r) << c.what << ": " << r.error().text();
      EXPECT_EQ(r->name, c.name) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().text(), c.error) << c.what;
    }
  }
}

TEST(JsonReader, LogFormHidesFoundTexts) {
  // text() quotes the value found in the input, while for_log() gives only its type and byte
  // length, 12 for "secret words". Type and position stay the same in both, so a log line remains
  // useful without the content.
  auto r = from_json<Sample>(R"({"id":"secret words","count":0,"ts":0})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid type: string \"secret words\", expected u64 at line 1 column 20");
  EXPECT_EQ(r.error().for_log(), "invalid type: string (12 bytes), expected u64 at line 1 column 20");
}

TEST(JsonReader, FloatsAndRawValues) {
  auto p = from_json<Prefs>(R"({"gain":0.25,"extra":{ "a" : [1, 2.50, "x"], "b":null }})");
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->gain, 0.25f);
  // A raw value loses the white space between tokens, but its numbers keep their spelling: 2.50
  // does not become 2.5. Writing the record puts this text back unchanged.
  EXPECT_EQ(p->extra.json, R"({"a":[1,2.50,"x"],"b":null})");
  EXPECT_EQ(to_json(*p), R"({"gain":0.25,"extra":{"a":[1,2.50,"x"],"b":null}})");
  auto d = from_json<Prefs>("{}");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->gain, 1.0f) << "missing member keeps the declared default";
  EXPECT_EQ(read_error<Prefs>(R"({"gain":1e39})"), "invalid value: floating point `" + std::string("1") +
                                                      std::string(39, '0') + ".0`, expected f32 at line 1 column 12");
  // Any number within the float range reads as the nearest float, tiny ones as zero.
  const std::pair<const char*, float> nearest[] = {
      {"1e-50", 0.0f}, {"-1e-400", -0.0f}, {"0.0000000000000000000000000000000000000000000001", 0.0f},
      {"1e-45", 1e-45f}, {"3.4028235e38", 3.4028235e38f}, {"3.40282356e38", 3.4028235e38f}};
  for (const auto& [number, value] : nearest) {
    auto read = from_json<Prefs>(std::string(R"({"gain":)") + number + "}");
    ASSERT_TRUE(read) << number << ": " << read.error().text();
    EXPECT_EQ(read->gain, value) << number;
    // Needed beside the equality check because -0.0f == 0.0f, so a lost sign on -1e-400 would go
    // unnoticed.
    EXPECT_EQ(std::signbit(read->gain), std::signbit(value)) << number;
  }
  // This is exactly halfway between the largest float and 2^128. Ties round to even, which here
  // means up and out of range, so it is refused, while the slightly smaller 3.40282356e38 above
  // still reads as the largest float.
  EXPECT_FALSE(from_json<Prefs>(R"({"gain":340282356779733661637539395458142568448})")) << "the midpoint rounds up";
}

}  // namespace
}  // namespace lumbrio::proto::json
