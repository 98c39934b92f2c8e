// Header rules of raw-body commands: presence and visible ASCII, and the
// percent decoding of names and captions.
#include "apps/desktop/main/bridge/raw_headers.h"

#include <gtest/gtest.h>

namespace lumbrio::bridge {
namespace {

// The payload is empty and the resolver drops its answer, so the header map is the one part of
// this Invoke that differs between calls.
Invoke with_headers(Headers headers) {
  return Invoke{.name = "send_file_bytes",
                .payload = SecretBytes(),
                .headers = std::move(headers),
                .caller = "main",
                .resolver = Resolver([](Answer) {})};
}

// nullopt and "" are different answers here: a missing or refused header reads as nullopt, a
// header sent with no value reads as "". A tab passes although it is not a visible character,
// while DEL (0x7F) and bytes above it make the whole header unreadable.
TEST(RawHeaders, OnlyVisibleAsciiCounts) {
  const Invoke invoke = with_headers({{"x-conv", "c1"},
                                      {"x-tab", "a\tb"},
                                      {"x-empty", ""},
                                      {"x-high", "c\x7F"},
                                      {"x-utf8", "g\xC3\xB6r"},
                                      {"x-name", "%C3%A7"}});
  EXPECT_EQ(plain_header(invoke, "x-conv"), "c1");
  EXPECT_EQ(plain_header(invoke, "x-tab"), "a\tb");
  EXPECT_EQ(plain_header(invoke, "x-empty"), "") << "present and empty";
  EXPECT_EQ(plain_header(invoke, "x-high"), std::nullopt);
  EXPECT_EQ(plain_header(invoke, "x-utf8"), std::nullopt);
  EXPECT_EQ(plain_header(invoke, "x-missing"), std::nullopt);
  EXPECT_EQ(plain_header(invoke, "X-Conv"), std::nullopt) << "names as sent";
  EXPECT_EQ(header_text(invoke, "x-name"), "ç");
  // Raw UTF-8 is refused before decoding is tried. A name outside ASCII has to arrive
  // percent-encoded, as in x-name, where %C3%A7 becomes ç.
  EXPECT_EQ(header_text(invoke, "x-utf8"), std::nullopt);
}

// Two failures are kept apart. An escape without two hex digits stays as typed, so "%4g" comes
// back unchanged. An escape that decodes to bytes which are not UTF-8 becomes U+FFFD: in "%E2%82x"
// the bytes E2 82 begin a three-byte character that x cuts short, giving one mark and then x,
// whereas A0 may not follow ED at all, so ED A0 80 gives three marks.
TEST(RawHeaders, PercentDecoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"g%C3%B6rsel%20bir.png", "görsel bir.png"},
      {"%c3%b6", "ö"},  // either case
      {"a+b", "a+b"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%G1x", "%G1x"},
      {"%4g", "%4g"},
      {"%FF", "\xEF\xBF\xBD"},
      {"%C3", "\xEF\xBF\xBD"},
      {"%E2%82x", "\xEF\xBF\xBDx"},        // a cut sequence is one mark
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // no surrogates
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode_header(in), out) << in;
}

}  // namespace
}  // namespace lumbrio::bridge
