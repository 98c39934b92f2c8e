// Error texts and number handling shared by every typed reader.
#include "proto/json_codec.h"

#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace lumbrio::proto::json {
namespace {

// Reads numbers out of parsed JSON nodes, words the errors of typed readers, and writes nodes back
// out. The readers in `detail` take a node index and, on bad input, return the result of a
// ReadContext method. Those methods store two messages, a full one and one for the log, plus a
// position when reading from text, and return false. take_error then turns the stored state into
// an Error. A number counts as an integer by its spelling, so 7.0 and 1e3 are floating point here.
bool is_integer_text(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

// A found number as other readers print it: "7.0", "1.5", "18446744073709552000.0":
// the shortest digits that read back as the same double, laid out without exponent.
std::string float_text(std::string_view t) {
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  char buf[64];
  // Without a precision this gives the shortest digits that read back as the same double. The
  // longest such text has 24 characters, so 64 bytes are enough.
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  // from_chars accepts a minus but no plus, so the plus that to_chars writes is stepped over.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string out;
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // The value is the digit string with the point placed after this many digits. 1.5e+02 has digits
  // 15 and point 3, giving 150.0; 1.5e+00 has point 1, giving 1.5; 5e-02 has point -1, giving
  // 0.05.
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    // With no digits before the point, -point zeros go between "0." and the digits.
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// Quotes a found text with the escapes a person can read in an error.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
        // negative and look like control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static constexpr char HEX[] = "0123456789abcdef";
          out += "\\u{";
          if (static_cast<unsigned char>(c) >= 0x10) out += HEX[static_cast<unsigned char>(c) >> 4];
          out += HEX[c & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Log lines get a found name cut short; found texts are replaced by their size.
constexpr std::size_t LOGGED_NAME_CHARS = 24;

std::string describe(const ReadContext& ctx, std::uint32_t at, bool for_log) {
  const Node& n = ctx.node(at);
  switch (n.kind) {
    case Kind::Null: return "null";
    case Kind::True: return "boolean `true`";
    case Kind::False: return "boolean `false`";
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    case Kind::String: {
      const std::string_view s = ctx.text(at);
      // The log variant gives the size in bytes, so the text itself stays out of the log.
      return for_log ? "string (" + std::to_string(s.size()) + " bytes)" : "string " + quoted(s);
    }
    case Kind::Number: {
      const std::string_view t = ctx.text(at);
      if (is_integer_text(t)) {
        std::int64_t i = 0;
        std::uint64_t u = 0;
        const bool negative = !t.empty() && t.front() == '-';
        // Negative texts are tried as signed and others as unsigned, which covers -2^63 up to 2^64
        // - 1. An integer outside that range falls through and is described as floating point.
        const auto ok = negative ? std::from_chars(t.data(), t.data() + t.size(), i).ec
                                 : std::from_chars(t.data(), t.data() + t.size(), u).ec;
        if (ok == std::errc()) return "integer `" + (negative ? std::to_string(i) : std::to_string(u)) + "`";
      }
      return "floating point `" + float_text(t) + "`";
    }
  }
  return "value";
}

// Whether a number text too far from zero or too close to it for a double
// lies below the range: the decimal exponent of its first significant digit.
bool below_double_range(std::string_view t) noexcept {
  std::size_t i = !t.empty() && t.front() == '-';
  const std::size_t int_start = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const std::string_view whole = t.substr(int_start, i - int_start);
  std::string_view fraction;
  if (i < t.size() && t[i] == '.') {
    const std::size_t start = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    fraction = t.substr(start, i - start);
  }
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // The cap keeps the sum from overflowing on a very long exponent, while staying far beyond
    // what a double can hold.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      exponent = std::min<long long>(exponent * 10 + (t[i] - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const auto lead = whole.find_first_not_of('0');
  // For 123e-400 the first digit stands for 10^2, so 2 - 400 is negative and the number is below
  // the range; 123e400 gives 402 and is above it.
  if (lead != std::string_view::npos) return static_cast<long long>(whole.size() - lead) - 1 + exponent < 0;
  const auto first = fraction.find_first_not_of('0');
  // No digit other than zero, so the value is zero whatever the exponent says.
  if (first == std::string_view::npos) return true;
  // For 0.001e-400 the first digit is at index 2, which gives -3 - 400.
  return -static_cast<long long>(first) - 1 + exponent < 0;
}

}  // namespace

std::optional<float> number_to_f32(std::string_view t) noexcept {
  double d = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  // from_chars reports too large and too small with this same code and leaves `d` unchanged, so
  // the text has to be examined.
  if (ec == std::errc::result_out_of_range) {
    if (!below_double_range(t)) return std::nullopt;
    // Too small is no error: the result is zero with the sign of the text.
    return !t.empty() && t.front() == '-' ? -0.0f : 0.0f;
  }
  // The whole text must be used up; a number followed by anything else is refused.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  // Past the midpoint between the largest float and the next power of two,
  // the nearest float is infinite; below it, the largest float.
  constexpr double top = static_cast<double>(std::numeric_limits<float>::max());
  // The largest float is 2^128 - 2^104, so half a step above it is 2^128 - 2^103, which a double
  // holds exactly. A tie there rounds to infinity, hence the >= below.
  constexpr double midpoint = top + 0x1p103;
  if (std::fabs(d) >= midpoint) return std::nullopt;
  // Values between the largest float and the midpoint are pulled back to it with their sign, so
  // the cast never receives one outside the float range.
  if (std::fabs(d) > top) return static_cast<float>(std::copysign(top, d));
  return static_cast<float>(d);
}

// Always returns false, so a reader can report and leave in one return statement. A position is
// stored only on the text path; otherwise take_error adds none.
bool ReadContext::fail(std::string message, std::string log_message, std::uint32_t at, Path path) {
  message_ = std::move(message);
  log_message_ = std::move(log_message);
  if (path == Path::Text) pos_ = node(at).pos;
  return false;
}

bool ReadContext::depth_ok(std::uint32_t first, std::uint32_t last, Path path) {
  if (path == Path::Value) return true;
  // The document supplies the position itself, so the messages are set here directly instead of
  // through fail, which takes a node index.
  const auto open = doc_.too_deep_in(first, last);
  if (!open) return true;
  message_ = log_message_ = "recursion limit exceeded";
  if (path == Path::Text) pos_ = *open;
  return false;
}

bool ReadContext::invalid_type(std::uint32_t at, Path path, std::string_view expected) {
  // The found value is described twice because the log must not contain a found string.
  const std::string tail = ", expected " + std::string(expected);
  return fail("invalid type: " + describe(*this, at, false) + tail, "invalid type: " + describe(*this, at, true) + tail,
              at, path);
}

// `found` goes into the log unchanged; the readers below pass nothing but number descriptions.
bool ReadContext::invalid_value(std::uint32_t at, Path path, std::string_view found, std::string_view expected) {
  std::string m = "invalid value: " + std::string(found) + ", expected " + std::string(expected);
  return fail(m, m, at, path);
}

// A missing key has no node of its own, so the position is that of the object.
bool ReadContext::missing_field(std::uint32_t object, Path path, std::string_view key) {
  std::string m = "missing field `" + std::string(key) + "`";
  return fail(m, m, object, path);
}

bool ReadContext::duplicate_field(std::uint32_t key_node, Path path, std::string_view key) {
  std::string m = "duplicate field `" + std::string(key) + "`";
  return fail(m, m, key_node, path);
}

bool ReadContext::unknown_variant(std::uint32_t at, Path path, std::string_view name, std::string_view expected_list) {
  // Wording is left to the shared function, which already makes the shortened log form; both texts
  // are then stored with the position.
  Error e = detail::unknown_variant_error(name, expected_list);
  return fail(e.text(), e.for_log(), at, path);
}

bool ReadContext::invalid_length(std::uint32_t at, Path path, std::size_t length, std::string_view expected) {
  std::string m = "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
  return fail(m, m, at, path);
}

bool ReadContext::trailing_elements(std::uint32_t array, std::uint32_t last_read, Path path) {
  // A text reader stops at the comma after the last element it wanted.
  if (path == Path::Text) {
    message_ = log_message_ = "trailing characters";
    pos_ = node(last_read).pos + 1;
    return false;
  }
  // Away from text there is no comma to stop at, so the full element count is reported instead.
  return invalid_length(array, path, node(array).count, "fewer elements in array");
}

// Callable only on an rvalue, because the messages may be moved out; the context should not be
// used for errors afterwards. The position needs the source text, and an empty source gives the
// message without it.
Error ReadContext::take_error(std::string_view source) && {
  if (pos_ && !source.empty()) {
    const std::string where = position_suffix(source, *pos_);
    return Error(message_ + where, log_message_ + where);
  }
  return Error(std::move(message_), std::move(log_message_));
}

namespace detail {

// With a max of 255, 300 and -1 are invalid values, while 1.0 and anything beyond 64 bits are
// invalid types. `out` can already be overwritten when the range check fails, so use it only after
// true.
bool read_unsigned(ReadContext& ctx, std::uint32_t at, Path path, std::uint64_t max, std::string_view expected,
                   std::uint64_t& out) {
  if (ctx.node(at).kind != Kind::Number) return ctx.invalid_type(at, path, expected);
  const std::string_view t = ctx.text(at);
  if (!is_integer_text(t)) return ctx.invalid_type(at, path, expected);
  if (t.front() == '-') {
    std::int64_t negative = 0;
    if (std::from_chars(t.data(), t.data() + t.size(), negative).ec != std::errc())
      return ctx.invalid_type(at, path, expected);
    return ctx.invalid_value(at, path, "integer `" + std::to_string(negative) + "`", expected);
  }
  if (std::from_chars(t.data(), t.data() + t.size(), out).ec != std::errc()) return ctx.invalid_type(at, path, expected);
  if (out > max) return ctx.invalid_value(at, path, "integer `" + std::to_string(out) + "`", expected);
  return true;
}

// `max` must not be negative, since it is compared as unsigned. As in read_unsigned, `out` has
// meaning only when the result is true.
bool read_signed(ReadContext& ctx, std::uint32_t at, Path path, std::int64_t min, std::int64_t max,
                 std::string_view expected, std::int64_t& out) {
  if (ctx.node(at).kind != Kind::Number) return ctx.invalid_type(at, path, expected);
  const std::string_view t = ctx.text(at);
  if (!is_integer_text(t)) return ctx.invalid_type(at, path, expected);
  if (t.front() == '-') {
    if (std::from_chars(t.data(), t.data() + t.size(), out).ec != std::errc())
      return ctx.invalid_type(at, path, expected);
    if (out < min) return ctx.invalid_value(at, path, "integer `" + std::to_string(out) + "`", expected);
    return true;
  }
  // Read as unsigned so that 9223372036854775808, one past the signed maximum, is still reported
  // as an integer out of range and not as a wrong type.
  std::uint64_t u = 0;
  if (std::from_chars(t.data(), t.data() + t.size(), u).ec != std::errc()) return ctx.invalid_type(at, path, expected);
  if (u > static_cast<std::uint64_t>(max))
    return ctx.invalid_value(at, path, "integer `" + std::to_string(u) + "`", expected);
  out = static_cast<std::int64_t>(u);
  return true;
}

bool read_float(ReadContext& ctx, std::uint32_t at, Path path, float& out) {
  if (ctx.node(at).kind != Kind::Number) return ctx.invalid_type(at, path, "f32");
  const std::string_view t = ctx.text(at);
  // Integer spelling is welcome here: 7 reads as 7.0f.
  const auto f = number_to_f32(t);
  if (!f) return ctx.invalid_value(at, path, "floating point `" + float_text(t) + "`", "f32");
  out = *f;
  return true;
}

// Walks the flat node array, where a node's descendants follow it directly and `end` is the index
// just past them. For [1,[2,3]] at index 0, the children are at 1 and 2, and the inner array's end
// of 5 finishes the loop. Recursion goes as deep as the nesting.
void write_compact(Writer& w, const Document& doc, std::uint32_t at) {
  const Node& n = doc.node(at);
  switch (n.kind) {
    case Kind::Null: w.null(); return;
    case Kind::True: w.boolean(true); return;
    case Kind::False: w.boolean(false); return;
    // The number's own text is copied, so digits a double could not hold are not lost.
    case Kind::Number: w.raw(doc.text_of(n)); return;
    case Kind::String: w.string(doc.text_of(n)); return;
    case Kind::Array:
      w.begin_array();
      for (std::uint32_t c = at + 1; c < n.end; c = doc.node(c).end) write_compact(w, doc, c);
      w.end_array();
      return;
    case Kind::Object:
      w.begin_object();
      for (std::uint32_t k = at + 1; k < n.end;) {
        w.key(doc.text_of(doc.node(k)));
        // A key's value is the node right after it, and the value's end is where the next key
        // starts.
        write_compact(w, doc, k + 1);
        k = doc.node(k + 1).end;
      }
      w.end_object();
      return;
  }
}

Error unknown_variant_error(std::string_view name, std::string_view expected_list) {
  const std::string tail = "`, expected " + std::string(expected_list);
  // Cut before escaping, so an escape sequence is never split in the middle.
  const std::string_view cut = cut_chars(name, LOGGED_NAME_CHARS);
  std::string logged = quoted(cut);
  // Drops the outer quotes and keeps the escapes, so a line break in the name cannot split a log
  // line. The full message carries the name as found.
  logged = logged.substr(1, logged.size() - 2) + (cut.size() < name.size() ? "…" : "");
  return Error("unknown variant `" + std::string(name) + tail, "unknown variant `" + logged + tail);
}

// The names text and voice give "one of `text`, `voice`". `names` must point to at least `count`
// entries.
std::string expected_one_of(const std::string_view* names, std::size_t count) {
  std::string out = "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

}  // namespace detail
}  // namespace lumbrio::proto::json
