/*
 * Turns a call's summary text back into a record by matching its opening words against a table,
 * searching for the video word and reading the length after the last middle dot. Text that matches
 * nothing still gives a record, with defaults for what was not found. The arithmetic saturates, so
 * absurdly long numbers cannot overflow.
 */
#include "apps/desktop/client/calls/call_text.h"

#include "apps/desktop/client/messaging/message_id.h"
#include "base/text.h"

#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace lumbrio::client::calls {

namespace {

struct Opening {
  std::string_view word;
  std::string_view outcome;
  bool out;
};

// The first matching row wins; anything else is an answered call in the
// direction the caller gives.
constexpr std::array<Opening, 7> OPENINGS = {{
    {"Giden", "answered", true},
    {"Gelen", "answered", false},
    {"Yanıtlanmayan", "unanswered", true},
    {"Reddedilen", "rejected", true},
    {"Reddettiğin", "declined", false},
    {"Başka cihazda", "elsewhere", false},
    {"Cevapsız", "missed", false},
}};

constexpr std::string_view MIDDLE_DOT = "\u00b7";
constexpr std::string_view VIDEO_WORD = "görüntülü";

using Limits = std::numeric_limits<std::int64_t>;

std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? Limits::min() : Limits::max();
  return r;
}

// Addition overflows only when both operands have the same sign, so the sign of a alone tells
// which limit was passed.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? Limits::min() : Limits::max();
  return r;
}

// A signed decimal integer, the whole text; a run of digits past the 64-bit
// range saturates instead of being refused.
std::optional<std::int64_t> read_signed(std::string_view part) {
  const bool negative = part.starts_with('-');
  if (part.starts_with('-') || part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::int64_t digit = c - '0';
    // Digits are added with the sign already applied, so "-12" goes 0, -1, -12 and the most
    // negative value is reached without first passing through a positive one that does not fit.
    value = saturating_add(saturating_mul(value, 10), negative ? -digit : digit);
  }
  return value;
}

std::optional<std::int64_t> duration_of(std::string_view s) {
  const auto dot = s.rfind(MIDDLE_DOT);
  if (dot == std::string_view::npos) return std::nullopt;
  // The dot takes more than one byte in UTF-8, so its full size is skipped.
  const std::string_view rest = trim(s.substr(dot + MIDDLE_DOT.size()));
  std::vector<std::int64_t> numbers;
  std::size_t from = 0;
  while (true) {
    const auto colon = rest.find(':', from);
    const std::string_view part = rest.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from);
    if (auto n = read_signed(part)) numbers.push_back(*n);
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  const std::array<std::int64_t, 3> unit = {3'600'000, 60'000, 1000};
  if (numbers.size() != 2 && numbers.size() != 3) return std::nullopt;
  std::int64_t total = 0;
  // Two numbers start at minutes, three at hours: "3:25" gives 180,000 + 25,000 = 205,000 ms and
  // "1:02:03" gives 3,723,000 ms. Parts are not limited to 59, so "90:00" is 5,400,000 ms.
  const std::size_t first_unit = 3 - numbers.size();
  for (std::size_t i = 0; i < numbers.size(); ++i)
    total = saturating_add(total, saturating_mul(numbers[i], unit[first_unit + i]));
  return total;
}

}  // namespace

CallRecord parse_call_text(std::string_view peer, std::string_view text, std::int64_t ts, bool from_me,
                           Random& random) {
  const std::string_view s = trim(text);
  CallRecord r;
  r.id = messaging::new_message_id(random);
  r.peer = std::string(peer);
  r.ts = ts;
  r.outcome = "answered";
  r.out = from_me;
  for (const auto& opening : OPENINGS) {
    if (s.starts_with(opening.word)) {
      r.outcome = std::string(opening.outcome);
      // The wording outranks from_me: a text opening with "Gelen" is incoming even when from_me is
      // true. The caller's direction stays only when no row matches.
      r.out = opening.out;
      break;
    }
  }
  r.video = s.find(VIDEO_WORD) != std::string_view::npos;
  r.duration_ms = duration_of(s);
  return r;
}

}  // namespace lumbrio::client::calls
