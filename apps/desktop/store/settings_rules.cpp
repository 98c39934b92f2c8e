// The choices and ranges are the settings dialog's and the appearance's own;
// the page keeps its copy in src/store/settings_rules.js, and one table of
// cases (web/tests/unit/settings_cases.json) holds both to the same answers.
#include "apps/desktop/store/settings_rules.h"

#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/texts.h"
#include "proto/json_document.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string>

namespace lumbrio::store {
namespace {

namespace json = proto::json;
using Choices = std::span<const std::string_view>;

// Decides whether a changed settings record may be stored, by holding each checked field against
// the tables of choices and ranges below. The check compares the new record with the stored one
// and tests only fields that differ, stopping at the first that fails and returning an error that
// names it. Two fields hold raw JSON, the app lock and the look, and are parsed and walked member
// by member. The lock must be complete, while a look may leave out keys but not hold unknown ones.
constexpr std::string_view THEMES[] = {"system", "light", "dark"};
constexpr std::string_view ACCENTS[] = {"violet", "blue", "teal", "green", "orange", "pink", "red"};
constexpr std::string_view WALLPAPERS[] = {"aurora", "pattern", "night", "sunset", "ocean", "plain"};
constexpr std::string_view DOODLE_PATTERNS[] = {"snow", "space", "sea", "nature", "food", "travel", "fun", "geo"};
constexpr std::string_view DOODLE_GROUNDS[] = {"black", "navy", "violet", "forest", "wine", "ocean", "olive", "rust"};
constexpr std::string_view STORY_AUDIENCES[] = {"contacts", "except", "only"};
constexpr std::string_view NOISE[] = {"off", "standard", "strong"};
constexpr std::string_view CAMERA_BACKGROUNDS[] = {"none", "blur", "strong"};
// The empty text is the default record's, and admits everyone like "everyone".
constexpr std::string_view WHO[] = {"", "everyone", "contacts", "nobody"};
constexpr std::array<int, 5> LOCK_MINUTES = {0, 1, 5, 15, 60};

// Both ends are included: an avatar of 28 or 72 passes, 27.9 does not.
struct Range {
  std::string_view key;
  double low;
  double high;
};
// A look key is searched here first and in LOOK_CHOICES next; a key in neither table is refused,
// so a new look setting needs an entry in one of them.
constexpr std::array<Range, 7> LOOK_SIZES = {{
    {"avatar", 28, 72},
    {"rowPad", 2, 22},
    {"nameSize", 12, 19},
    {"previewSize", 11, 17},
    {"timeSize", 10, 15},
    {"sidebarW", 300, 620},
    {"msgSize", 12, 20},
}};
// Holds a view of its choices, not a copy, so the arrays it points to must outlive it; the ones
// used here are static.
struct Named {
  std::string_view key;
  Choices choices;
};
constexpr std::string_view DENSITIES[] = {"compact", "standard", "wide", "custom"};
constexpr std::string_view PALETTES[] = {"default", "midnight", "graphite", "forest", "rose", "paper", "amoled"};
constexpr std::string_view MOTIONS[] = {"none", "aurora", "stars", "waves", "bubbles"};
constexpr std::string_view BUBBLE_SHAPES[] = {"round", "soft", "square"};
constexpr std::string_view BUBBLE_COLORS[] = {"accent", "blue", "green", "purple", "pink", "orange", "teal", "gray"};
constexpr std::array<Named, 5> LOOK_CHOICES = {{
    {"density", DENSITIES},
    {"palette", PALETTES},
    {"motion", MOTIONS},
    {"bubbleShape", BUBBLE_SHAPES},
    {"bubbleColor", BUBBLE_COLORS},
}};

bool one_of(std::string_view value, Choices choices) {
  return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// A named wallpaper, or a doodle "d:{pattern}:{ground}" of known parts.
bool wallpaper_valid(std::string_view value) {
  // "d:snow:navy" splits at the first colon after the prefix into "snow" and "navy". A further
  // colon stays in the ground, so "d:snow:navy:x" looks for "navy:x" and fails.
  if (one_of(value, WALLPAPERS)) return true;
  if (!value.starts_with("d:")) return false;
  const std::string_view rest = value.substr(2);
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  return one_of(rest.substr(0, colon), DOODLE_PATTERNS) && one_of(rest.substr(colon + 1), DOODLE_GROUNDS);
}

// Empty for a value that is not a JSON number, so the string "5" does not count as 5.
std::optional<double> number_of(json::ValueRef value) {
  if (value.kind() != json::Kind::Number) return std::nullopt;
  const std::string_view text = value.text();
  double out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed and the result finite; a number too large for a double is
  // reported through ec.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// Calls `f(key, value)` for each member of an object, in document order.
template <class F>
void for_members(json::ValueRef object, F f) {
  const auto& doc = object.document();
  // A key's value is the node right after it, and that value's end is the next key. Stepping by
  // the end jumps over nested objects and arrays, so their keys are not mistaken for members of
  // this one.
  for (std::uint32_t k = object.index() + 1; k < doc.node(object.index()).end; k = doc.node(k + 1).end) {
    f(doc.text_of(doc.node(k)), json::ValueRef(doc, k + 1));
  }
}

// Empty when the value is not a string or does not decode, which compares unequal to any length
// the caller expects.
std::optional<std::size_t> decoded_size(json::ValueRef value) {
  if (value.kind() != json::Kind::String) return std::nullopt;
  auto bytes = decode_base64(value.text());
  if (!bytes) return std::nullopt;
  return bytes->size();
}

bool lock_member_valid(std::string_view key, json::ValueRef value) {
  if (key == "hash") return decoded_size(value) == LOCK_HASH_BYTES;
  if (key == "salt") return decoded_size(value) == LOCK_SALT_BYTES;
  const auto number = number_of(value);
  // Fractions are turned away before either range is looked at. The value counts, not its
  // spelling: 6e1 passes as 60 minutes, 5.5 does not.
  if (!number || std::floor(*number) != *number) return false;
  if (key == "iter") return within(*number, LOCK_ITERATIONS, LOCK_ITERATIONS_MAX);
  if (key == "minutes") return std::find(LOCK_MINUTES.begin(), LOCK_MINUTES.end(), *number) != LOCK_MINUTES.end();
  return false;
}

// The first key of a look record out of its range or choices, or unknown.
std::optional<std::string> look_problem(std::string_view text) {
  // Three outcomes: no value means the look is acceptable, an empty string means the text as a
  // whole is not a JSON object or null, and any other string is the offending key.
  auto doc = json::Document::parse(text);
  if (!doc) return std::string();
  const auto root = doc->root();
  if (root.is_null()) return std::nullopt;
  if (root.kind() != json::Kind::Object) return std::string();
  std::optional<std::string> problem;
  for_members(root, [&](std::string_view key, json::ValueRef value) {
    // The walk cannot be stopped from inside, so later members are skipped to keep the first
    // problem.
    if (problem) return;
    const auto size = std::find_if(LOOK_SIZES.begin(), LOOK_SIZES.end(), [&](const Range& r) { return r.key == key; });
    const auto named = std::find_if(LOOK_CHOICES.begin(), LOOK_CHOICES.end(), [&](const Named& n) { return n.key == key; });
    bool ok = false;
    if (size != LOOK_SIZES.end()) {
      const auto number = number_of(value);
      ok = number && within(*number, size->low, size->high);
    } else if (named != LOOK_CHOICES.end()) {
      ok = value.kind() == json::Kind::String && one_of(value.text(), named->choices);
    }
    if (!ok) problem = std::string(key);
  });
  return problem;
}

Error invalid(std::string_view key) { return Error(fmt::format(fmt::runtime(texts::INVALID_SETTING), key)); }

}  // namespace

bool lock_record_valid(std::string_view text) {
  auto doc = json::Document::parse(text);
  if (!doc) return false;
  const auto root = doc->root();
  if (root.is_null()) return true;
  if (root.kind() != json::Kind::Object || root.size() != 4) return false;
  // Four members, each known and valid: none is missing or given twice.
  std::array<bool, 4> seen{};
  constexpr std::array<std::string_view, 4> KEYS = {"hash", "salt", "iter", "minutes"};
  bool ok = true;
  for_members(root, [&](std::string_view key, json::ValueRef value) {
    const auto at = std::find(KEYS.begin(), KEYS.end(), key);
    // The order matters: the end test comes first because an unknown key has no slot in seen.
    if (at == KEYS.end() || seen[static_cast<std::size_t>(at - KEYS.begin())] || !lock_member_valid(key, value)) {
      ok = false;
      return;
    }
    seen[static_cast<std::size_t>(at - KEYS.begin())] = true;
  });
  // With exactly four members, none unknown and none repeated, all four keys must be present, so
  // no separate test for a missing key is needed.
  return ok;
}

Result<void> check_settings(const Settings& next, const Settings& stored) {
  // Each check in the record's key order; a value already stored passes.
  const auto text_in = [](auto member, Choices choices, const Settings& a, const Settings& b) {
    // Equality with the stored value comes first, so an old theme no longer among the choices
    // survives while another key is changed.
    return a.*member == b.*member || one_of(a.*member, choices);
  };
  if (!text_in(&Settings::theme, THEMES, next, stored)) return invalid("theme");
  // NaN differs even from itself, so it always reaches the range test and is refused there.
  if (next.mic_gain != stored.mic_gain && !within(next.mic_gain, 0, 2)) return invalid("micGain");
  if (next.out_volume != stored.out_volume && !within(next.out_volume, 0, 1)) return invalid("outVolume");
  if (!text_in(&Settings::story_privacy, STORY_AUDIENCES, next, stored)) return invalid("storyPrivacy");
  if (!text_in(&Settings::accent, ACCENTS, next, stored)) return invalid("accent");
  if (next.wallpaper != stored.wallpaper && !wallpaper_valid(next.wallpaper)) return invalid("wallpaper");
  const std::pair<const char*, PrivacyRule Privacy::*> rules[] = {
      {"messages", &Privacy::messages}, {"calls", &Privacy::calls}, {"groups", &Privacy::groups},
      {"presence", &Privacy::presence}, {"photo", &Privacy::photo}, {"about", &Privacy::about},
  };
  for (const auto& [name, rule] : rules) {
    // Only the audience text of each rule is checked, and the error carries its path, such as
    // privacy.calls.who.
    const std::string& who = (next.privacy.*rule).who;
    if (who != (stored.privacy.*rule).who && !one_of(who, WHO)) return invalid(fmt::format("privacy.{}.who", name));
  }
  // The lock has an error text of its own instead of the one that names a key.
  if (next.app_lock != stored.app_lock && !lock_record_valid(next.app_lock.json)) return fail(texts::INVALID_LOCK);
  if (!text_in(&Settings::noise, NOISE, next, stored)) return invalid("noise");
  if (!text_in(&Settings::cam_bg, CAMERA_BACKGROUNDS, next, stored)) return invalid("camBg");
  if (next.look != stored.look) {
    // An empty key reports the look as a whole; "avatar" becomes look.avatar.
    if (auto key = look_problem(next.look.json)) return invalid(key->empty() ? "look" : "look." + *key);
  }
  return {};
}

}  // namespace lumbrio::store
