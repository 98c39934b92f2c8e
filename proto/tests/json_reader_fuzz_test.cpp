// A fuzz target of the JSON reader, which every server frame and decrypted
// payload goes through: texts mutated from a small corpus, biased towards the
// bytes that matter to it (quotes, escapes, brackets, UTF-8 lead and
// continuation bytes, NUL), at every length. The run is bounded and
// repeatable (fixed seed); LUMBRIO_JSON_FUZZ_RUNS sets its length, which
// `./dev asan` raises so that AddressSanitizer sees every read and write.
#include "proto/json_codec.h"
#include "proto/json_document.h"
#include "proto/payload.h"
#include "proto/server_msg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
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

// The target: every way the program reads a text. Only the reader's own
// conduct is checked here; what it answers is the tables' business.
void read_every_way(std::string_view text) {
  auto tree = Document::parse(text);
  if (tree) (void)from_json_value<Payload>(tree->root());
  (void)Document::parse(text, Nesting::left_to_reader);
  (void)from_json<Payload>(text);
  (void)server_msg::deserialize(text);
}

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> texts = {
      R"({"k":"text","id":"0123456789abcdef0123456789abcdef","to":"u-b","body":"merhaba"})",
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
      read_every_way(text);
    }
  }
  Mutator mutator(20240601);
  const unsigned long runs = fuzz_runs();
  for (unsigned long i = 0; i < runs; ++i) read_every_way(mutator.next());
}

}  // namespace
}  // namespace lumbrio::proto::json
