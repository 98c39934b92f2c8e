// Compact JSON writer.
#include "proto/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumbrio::proto::json {
namespace {

// 0: copy as is; otherwise the letter of a short escape, or 'u' for \u00xx.
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> t{};
  // Runs first so that the named escapes below can overwrite their entries: '\n' (10) ends up as
  // 'n', while 1 stays 'u'. Bytes from 0x80 up stay 0, so UTF-8 sequences are copied unchanged.
  for (int c = 0; c < 32; ++c) t[c] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}
constexpr auto ESCAPE = make_escape_table();

// True when one of the 8 bytes at `p` is below 32, '"' or '\\': lets runs of
// plain text be skipped a word at a time.
bool word_needs_escape(const char* p) noexcept {
  constexpr std::uint64_t ONES = 0x0101010101010101ull;
  constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  // A byte's high bit is set when v's byte is less than n: 0x1F - 0x20 borrows to 0xFF, while 0x41
  // - 0x20 gives 0x21. `& ~v` drops bytes from 0x80 up. A borrow can mark a neighbour wrongly, but
  // only above a true hit, so the whole-word answer stays exact.
  const auto below = [&](std::uint64_t v, std::uint64_t n) { return (v - ONES * n) & ~v & HIGHS; };
  // The XOR turns a matching byte into 0, the one value below 1.
  return (below(w, 0x20) | below(w ^ (ONES * '"'), 1) | below(w ^ (ONES * '\\'), 1)) != 0;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  // Start of the plain text not yet copied; it is flushed before each escape and once after the
  // loop.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.size() - i >= 8 && !word_needs_escape(text.data() + i)) {
      // The loop's own ++i makes this 8.
      i += 7;
      continue;
    }
    const char e = ESCAPE[static_cast<unsigned char>(text[i])];
    if (e == 0) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    out += '\\';
    if (e == 'u') {
      const auto c = static_cast<unsigned char>(text[i]);
      out += "u00";
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    } else {
      out += e;
    }
  }
  out.append(text.data() + run, text.size() - run);
}

Writer Writer::secret(std::size_t reserve) {
  Writer w(reserve);
  w.secret_ = true;
  return w;
}

namespace {
// The whole allocation, not only the used part, may hold earlier contents.
void wipe(std::string& s) {
  // Growing to the existing capacity does not reallocate, so this reaches the same buffer.
  s.resize(s.capacity());
  explicit_bzero(s.data(), s.size());
}
}  // namespace

Writer::~Writer() {
  if (secret_) wipe(out_);
}

void Writer::grow(std::size_t extra) {
  // Appending past the capacity would let the string free its old buffer unwiped, so the copy is
  // made here and the old one zeroed before the swap. With capacity 256, size 250 and extra 10,
  // the new buffer has at least 512 bytes.
  std::string bigger;
  bigger.reserve(std::max(out_.capacity() * 2, out_.size() + extra));
  bigger.append(out_);
  wipe(out_);
  out_.swap(bigger);
}

void Writer::key(std::string_view name) {
  room(name.size() * 6 + 4);
  if (out_.back() != '{') out_ += ',';
  out_ += '"';
  append_escaped(out_, name);
  out_ += "\":";
}

void Writer::string(std::string_view text) {
  room(text.size() * 6 + 3);
  separate();
  out_ += '"';
  append_escaped(out_, text);
  out_ += '"';
}

void Writer::u64(std::uint64_t value) {
  // The largest value has 20 digits, 21 bytes with a comma.
  room(24);
  separate();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::i64(std::int64_t value) {
  room(24);
  separate();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::boolean(bool value) {
  room(6);
  separate();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  room(5);
  separate();
  out_ += "null";
}

void Writer::f32(float value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  room(40);
  separate();
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  // Written like other JSON writers do: "1.0" not "1", "1e20" not "1e+20".
  std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = digits.find('e');
  if (e == std::string_view::npos) {
    out_ += digits;
    if (digits.find('.') == std::string_view::npos) out_ += ".0";
    return;
  }
  out_ += digits.substr(0, e + 1);
  // The exponent comes with a sign and at least two digits: "1e-07" leaves "-07" here and ends as
  // "1e-7".
  std::string_view exp = digits.substr(e + 1);
  if (exp.front() == '+') exp.remove_prefix(1);
  bool negative = false;
  if (exp.front() == '-') {
    negative = true;
    exp.remove_prefix(1);
  }
  while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
  if (negative) out_ += '-';
  out_ += exp;
}

void Writer::raw(std::string_view json) {
  room(json.size() + 1);
  separate();
  out_ += json;
}

}  // namespace lumbrio::proto::json
