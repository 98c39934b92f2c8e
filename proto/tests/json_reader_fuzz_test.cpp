// A fuzz target of the JSON reader, which every server frame and decrypted
// payload goes through: texts mutated from a small corpus, biased towards the
// bytes that matter to it (quotes, escapes, brackets, UTF-8 lead and
// continuation bytes, NUL), at every length. Every build checks what must
// hold of any answer (a well-formed tree of valid UTF-8, an error with its
// position, a payload that reads back as itself); `./dev asan` raises the
// run's length (LUMBRIO_JSON_FUZZ_RUNS) so that AddressSanitizer sees every
// read and write. The run is bounded and repeatable (fixed seed).
#include "proto/json_codec.h"
#include "proto/json_document.h"
#include "proto/payload.h"
#include "proto/server_msg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::proto::json {
namespace {

constexpr unsigned long DEFAULT_RUNS = 20000;

unsigned long fuzz_runs() {
  const char* set = std::getenv("LUMBRIO_JSON_FUZZ_RUNS");
  if (set == nullptr || *set == '\0') return DEFAULT_RUNS;
  return std::strtoul(set, nullptr, 10);
}

// Well-formed UTF-8 (RFC 3629), decoded the slow way as a reference: no
// overlong form, no surrogate, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xe ? 3 : lead >> 3 == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      c = c << 6 | (next & 0x3f);
    }
    constexpr char32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < SHORTEST[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

// A parsed tree's shape: every subtree inside its parent, children as the
// counts say, keys as strings, positions inside the text, texts valid UTF-8.
void check_tree(std::string_view text, const Document& doc) {
  const std::uint32_t total = doc.node(0).end;
  for (std::uint32_t i = 0; i < total; ++i) {
    const Node& n = doc.node(i);
    ASSERT_GT(n.end, i) << "node " << i;
    ASSERT_LE(n.end, total) << "node " << i;
    ASSERT_LT(n.pos, text.size()) << "node " << i;
    if (n.kind == Kind::String) {
      EXPECT_TRUE(valid_utf8(doc.text_of(n))) << "node " << i;
    }
    if (n.kind != Kind::Array && n.kind != Kind::Object) {
      ASSERT_EQ(n.end, i + 1) << "a leaf has no children: node " << i;
      continue;
    }
    std::uint32_t children = 0;
    std::uint32_t child = i + 1;
    for (; child < n.end; child = doc.node(child).end, ++children) {
      if (n.kind == Kind::Object && children % 2 == 0) {
        EXPECT_EQ(doc.node(child).kind, Kind::String) << "key " << child;
      }
      ASSERT_LE(doc.node(child).end, n.end) << "child " << child << " of " << i;
    }
    EXPECT_EQ(child, n.end) << "node " << i;
    EXPECT_EQ(children, n.kind == Kind::Object ? 2 * n.count : n.count) << "node " << i;
  }
}

// The target: every way the program reads a text, and what must hold of
// each answer; what it answers is the tables' business.
void read_every_way(std::string_view text) {
  static const std::regex POSITIONED(".* at line [0-9]+ column [0-9]+$");
  SCOPED_TRACE(::testing::Message() << "text (" << text.size() << " bytes): " << ::testing::PrintToString(std::string(text)));
  auto tree = Document::parse(text);
  auto lenient = Document::parse(text, Nesting::left_to_reader);
  for (const auto* parsed : {&tree, &lenient}) {
    if (!*parsed) {
      EXPECT_TRUE(std::regex_match(parsed->error().text(), POSITIONED)) << parsed->error().text();
    }
  }
  auto payload = from_json<Payload>(text);
  if (tree) {
    EXPECT_TRUE(valid_utf8(text)) << "a text that is not UTF-8 was read";
    ASSERT_NO_FATAL_FAILURE(check_tree(text, *tree));
    // Limiting the nesting only where a reader descends refuses no text the whole check lets through.
    ASSERT_TRUE(lenient) << lenient.error().text();
    EXPECT_EQ(lenient->node(0).end, tree->node(0).end);
    // What the text reads, the tree reads the same (the tree also takes a
    // repeated key, the last one, which the text refuses).
    auto from_tree = from_json_value<Payload>(tree->root());
    if (payload) {
      ASSERT_TRUE(from_tree) << from_tree.error().text();
      EXPECT_TRUE(*from_tree == *payload);
    }
  }
  if (payload) {
    // What the writer makes of a payload reads back as the same payload.
    const std::string written = to_json(*payload);
    auto again = from_json<Payload>(written);
    ASSERT_TRUE(again) << written << ": " << again.error().text();
    EXPECT_TRUE(*again == *payload) << written;
  }
  (void)server_msg::deserialize(text);
}

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> texts = {
      R"({"k":"text","id":"0123456789abcdef0123456789abcdef","to":"u-b","body":"merhaba","ts":1})",
      R"({"k":"vote","to":"g_1","id":"m1","choices":[0,255],"close":true})",
      R"({"t":"envelope","envelope":{"id":"e1","from_user":"u","from_device":"d","ts":1,"ciphertext":{"type":0,"body":"x"}}})",
      R"({"t":"res","id":7,"res":{"ok":{"op":"devices","devices":[]}}})",
      R"([1,-0.5e+3,true,false,null,"\u00e7\ud83d\ude00",{"a":[[],{}]}])",
      R"({"name":"\"\\\/\b\f\n\r\t","x":0e400,"y":[1,2,]})",
      "\"ş😀€\"",
      "{\"a\":\"\xf0\x9f\x98\x80\"}",
  };
  return texts;
}

// Bytes the reader treats apart, and the edges of every UTF-8 range.
constexpr unsigned char INTERESTING[] = {'"', '\\', 'u', '{', '}', '[', ']', ',', ':', '0', 'e', '-',
                                         0x00, 0x1f, 0x7f, 0x80, 0xbf, 0xc0, 0xc2, 0xdf, 0xe0, 0xed,
                                         0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xff};

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  std::string next() {
    std::string text = corpus()[below(corpus().size())];
    for (std::size_t n = 1 + below(4); n > 0; --n) mutate(text);
    return text;
  }

 private:
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  char byte() {
    if (below(3) == 0) return static_cast<char>(below(256));
    return static_cast<char>(INTERESTING[below(sizeof INTERESTING)]);
  }

  void mutate(std::string& text) {
    const std::size_t at = text.empty() ? 0 : below(text.size());
    switch (below(6)) {
      case 0:
        if (!text.empty()) text[at] = byte();
        break;
      case 1:
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte());
        break;
      case 2:  // cut anywhere, then end in a lead byte now and then
        text.resize(at);
        if (below(2) == 0) text.push_back(static_cast<char>(0xe0 + below(0x15)));
        break;
      case 3:
        if (!text.empty()) text.erase(at, 1 + below(text.size() - at));
        break;
      case 4: {  // repeat a piece, so lengths cross the buffer sizes of the copy
        const std::string piece = text.substr(at, below(16));
        text.insert(at, piece);
        break;
      }
      default:
        text.append(below(40), static_cast<char>('a' + below(26)));
        break;
    }
  }

  std::mt19937 random_;
};

TEST(JsonReaderFuzz, MutatedTextsAreReadWithinTheirBuffers) {
  // Every length up to a few buffer sizes, ending in each kind of lead byte.
  for (std::size_t length = 1; length < 80; ++length) {
    for (const char lead : {'\xc3', '\xe2', '\xf0', '\xf1', '\xf4'}) {
      std::string text = "\"" + std::string(length, 'a');
      text.push_back(lead);
      ASSERT_NO_FATAL_FAILURE(read_every_way(text));
    }
  }
  Mutator mutator(20240601);
  const unsigned long runs = fuzz_runs();
  unsigned long payloads = 0;
  for (unsigned long i = 0; i < runs && !HasFailure(); ++i) {
    const std::string text = mutator.next();
    read_every_way(text);
    payloads += from_json<Payload>(text).has_value();
  }
  // Else the round trip above was never tried.
  EXPECT_GT(payloads, 0u);
}

}  // namespace
}  // namespace lumbrio::proto::json
