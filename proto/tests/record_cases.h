// Shared checks and sample values for the record tests: a value's exact text on
// every reading path, and the outcome of reading a text on a given path.
#pragma once

#include "proto/file_ref.h"
#include "proto/file_ref_json.h"
#include "proto/json_codec.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace lumbrio::proto::testing {

// `value` is written as exactly `text`, and `text` reads back as `value` from
// JSON text and from a parsed JSON value.
template <class T>
void expect_round_trip(const T& value, std::string_view text, std::string_view what) {
  EXPECT_EQ(json::to_json(value), text) << what;
  auto from_text = json::from_json<T>(text);
  ASSERT_TRUE(from_text) << what << ": " << from_text.error().text();
  EXPECT_TRUE(*from_text == value) << what << ": text path";
  auto doc = json::Document::parse(text);
  ASSERT_TRUE(doc) << what;
  auto from_value = json::from_json_value<T>(doc->root());
  ASSERT_TRUE(from_value) << what << ": " << from_value.error().text();
  EXPECT_TRUE(*from_value == value) << what << ": value path";
}

// What reading `text` on `path` gives: the value written again, or the error text.
template <class T>
std::string reread(std::string_view text, json::Path path = json::Path::Text) {
  auto doc = json::Document::parse(text);
  if (!doc) return doc.error().text();
  auto r = json::read_value<T>(doc->root(), path, path == json::Path::Text ? text : std::string_view{});
  return r ? json::to_json(*r) : r.error().text();
}

// One row of a reading table: `expect` is the rewritten text or the error text
// without a position.
struct ReadCase {
  const char* what;
  std::string text;
  std::string expect;
};

// `text` less a trailing " at line L column C".
inline std::string without_position(std::string text) {
  const auto at = text.rfind(" at line ");
  if (at != std::string::npos && text.find(" column ", at) != std::string::npos) text.erase(at);
  return text;
}

// Every path in `paths` reads `c.text` to the same outcome.
template <class T>
void expect_reads(const ReadCase& c, std::initializer_list<json::Path> paths) {
  static constexpr const char* names[] = {"text", "buffered", "value"};
  for (const json::Path p : paths)
    EXPECT_EQ(without_position(reread<T>(c.text, p)), c.expect)
        << c.what << " (" << names[static_cast<int>(p)] << " path)";
}

// A picture as the sealing step describes it.
inline FileRef photo_ref() {
  FileRef f;
  f.blob = "b1";
  f.key = "k=";
  f.nonce = "n=";
  f.sha256 = "ab";
  f.size = 5;
  f.name = "a.jpg";
  f.mime = "image/jpeg";
  f.thumb = "t=";
  f.width = 2;
  f.height = 3;
  return f;
}
inline constexpr std::string_view PHOTO_REF_JSON =
    R"({"blob":"b1","key":"k=","nonce":"n=","sha256":"ab","size":5,"name":"a.jpg","mime":"image/jpeg",)"
    R"("thumb":"t=","width":2,"height":3})";

}  // namespace lumbrio::proto::testing
