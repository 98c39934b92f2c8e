// Typed JSON reading and writing. A record is declared once as a table of
// fields (`Record<T>`), a tagged variant once by its tag key (`Tagged<V>`); the
// writer and all three readers come from those tables:
//   - text: a whole JSON text; errors carry " at line L column C";
//   - buffered: the members of an object a tagged-variant reader took apart;
//     no positions, a repeated key still fails;
//   - value: an already parsed tree (command arguments); no positions, the later
//     of two equal keys wins.
#pragma once

#include "proto/json_document.h"
#include "proto/json_writer.h"
#include "base/result.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace lumbrio::proto::json {

enum class Path : std::uint8_t { Text, Buffered, Value };

// ---- Field tables ---------------------------------------------------------

enum FieldFlags : unsigned {
  required = 0,
  defaulted = 1u << 0,     // a missing member leaves the member's default
  null_default = 1u << 1,  // null reads like a missing member (else null is refused)
  omit_empty = 1u << 2,    // not written when absent, false, 0 or empty
};

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  unsigned flags;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member, unsigned flags = required) {
  return {key, member, flags};
}

// Specialise for every record and every variant alternative:
//   static constexpr std::string_view name = "GroupState";   // used in errors
//   static constexpr std::string_view variant = "ready";     // alternatives only
//   static constexpr auto fields = std::tuple{field(...), ...};
template <class T>
struct Record;

// Specialise for every tagged std::variant:
//   static constexpr std::string_view name = "ServerMsg";
//   static constexpr std::string_view tag = "t";
template <class V>
struct Tagged;

template <class T>
concept IsRecord = requires { Record<T>::fields; };

template <class V>
concept IsTagged = requires { Tagged<V>::tag; };

// A JSON value kept as compact text (settings blobs the front end owns).
struct RawJson {
  std::string json;
  friend bool operator==(const RawJson&, const RawJson&) = default;
};

// ---- Reading context ------------------------------------------------------

class ReadContext {
 public:
  explicit ReadContext(const Document& doc) : doc_(doc) {}

  const Document& doc() const noexcept { return doc_; }
  const Node& node(std::uint32_t i) const noexcept { return doc_.node(i); }
  std::string_view text(std::uint32_t i) const noexcept { return doc_.text_of(doc_.node(i)); }

  // Each records the first error and returns false so callers can `return ctx.xxx(...)`.
  bool invalid_type(std::uint32_t at, Path path, std::string_view expected);
  bool invalid_value(std::uint32_t at, Path path, std::string_view found, std::string_view expected);
  bool missing_field(std::uint32_t object, Path path, std::string_view key);
  bool duplicate_field(std::uint32_t key_node, Path path, std::string_view key);
  bool unknown_variant(std::uint32_t at, Path path, std::string_view name, std::string_view expected_list);
  bool invalid_length(std::uint32_t at, Path path, std::size_t length, std::string_view expected);
  bool trailing_elements(std::uint32_t array, std::uint32_t last_read, Path path);

  // Nesting of a text: a value the reader descends into (`enter`) or takes
  // whole with all it holds (`take_whole`) may nest at most MAX_DEPTH levels;
  // a parsed tree was limited when it was parsed.
  bool enter(std::uint32_t at, Path path) { return !doc_.has_too_deep() || depth_ok(at, at + 1, path); }
  bool take_whole(std::uint32_t at, Path path) {
    return !doc_.has_too_deep() || depth_ok(at, doc_.node(at).end, path);
  }

  // The error as text; `source` (the whole text on the text path) gives positions.
  Error take_error(std::string_view source) &&;

 private:
  bool fail(std::string message, std::string log_message, std::uint32_t at, Path path);
  bool depth_ok(std::uint32_t first, std::uint32_t last, Path path);

  const Document& doc_;
  std::string message_;
  std::string log_message_;
  std::optional<std::uint32_t> pos_;
};

// A JSON number text as the nearest 32-bit float; none when it lies beyond
// the float range (it would become infinite). Tiny numbers become zero.
std::optional<float> number_to_f32(std::string_view number) noexcept;

// ---- Codecs ---------------------------------------------------------------

template <class T, class = void>
struct Codec;

namespace detail {

// Integer value of a number node, or false after recording the error.
bool read_unsigned(ReadContext& ctx, std::uint32_t at, Path path, std::uint64_t max, std::string_view expected,
                   std::uint64_t& out);
bool read_signed(ReadContext& ctx, std::uint32_t at, Path path, std::int64_t min, std::int64_t max,
                 std::string_view expected, std::int64_t& out);
bool read_float(ReadContext& ctx, std::uint32_t at, Path path, float& out);
void write_compact(Writer& w, const Document& doc, std::uint32_t at);

template <class T>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else return "i64";
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class M>
bool is_empty(const M& m) {
  if constexpr (is_optional<M>::value) return !m.has_value();
  else if constexpr (requires { m.empty(); }) return m.empty();
  else return m == M{};
}

inline std::uint32_t next_sibling(const ReadContext& ctx, std::uint32_t at) { return ctx.node(at).end; }

}  // namespace detail

template <>
struct Codec<bool> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, bool& out) {
    const Kind k = ctx.node(at).kind;
    if (k != Kind::True && k != Kind::False) return ctx.invalid_type(at, path, "a boolean");
    out = k == Kind::True;
    return true;
  }
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>>> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, T& out) {
    std::uint64_t v = 0;
    if (!detail::read_unsigned(ctx, at, path, std::numeric_limits<T>::max(), detail::int_name<T>(), v)) return false;
    out = static_cast<T>(v);
    return true;
  }
  static void write(Writer& w, T v) { w.u64(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>>> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, T& out) {
    std::int64_t v = 0;
    if (!detail::read_signed(ctx, at, path, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                             detail::int_name<T>(), v))
      return false;
    out = static_cast<T>(v);
    return true;
  }
  static void write(Writer& w, T v) { w.i64(v); }
};

template <>
struct Codec<float> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, float& out) {
    return detail::read_float(ctx, at, path, out);
  }
  static void write(Writer& w, float v) { w.f32(v); }
};

template <>
struct Codec<std::string> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, std::string& out) {
    if (ctx.node(at).kind != Kind::String) return ctx.invalid_type(at, path, "a string");
    out.assign(ctx.text(at));
    return true;
  }
  static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<RawJson> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, RawJson& out) {
    if (!ctx.take_whole(at, path)) return false;
    Writer w;
    detail::write_compact(w, ctx.doc(), at);
    out.json = std::move(w).take();
    return true;
  }
  static void write(Writer& w, const RawJson& v) { v.json.empty() ? w.null() : w.raw(v.json); }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, std::optional<T>& out) {
    if (ctx.node(at).kind == Kind::Null) {
      out.reset();
      return true;
    }
    return Codec<T>::read(ctx, at, path, out.emplace());
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, std::vector<T>& out) {
    const Node& n = ctx.node(at);
    if (n.kind != Kind::Array) return ctx.invalid_type(at, path, "a sequence");
    if (!ctx.enter(at, path)) return false;
    out.clear();
    out.resize(n.count);
    std::uint32_t child = at + 1;
    for (auto& item : out) {
      if (!Codec<T>::read(ctx, child, path, item)) return false;
      child = detail::next_sibling(ctx, child);
    }
    return true;
  }
  static void write(Writer& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
};

// A JSON object keyed by text. Written in ascending byte order of the keys (the
// map's own order); of two equal keys the later wins on every path.
template <class T, class Compare>
struct Codec<std::map<std::string, T, Compare>> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, std::map<std::string, T, Compare>& out) {
    const Node& n = ctx.node(at);
    if (n.kind != Kind::Object) return ctx.invalid_type(at, path, "a map");
    if (!ctx.enter(at, path)) return false;
    out.clear();
    for (std::uint32_t k = at + 1; k < n.end;) {
      const std::uint32_t v = k + 1;
      T value{};
      if (!Codec<T>::read(ctx, v, path, value)) return false;
      out.insert_or_assign(std::string(ctx.text(k)), std::move(value));
      k = ctx.node(v).end;
    }
    return true;
  }
  static void write(Writer& w, const std::map<std::string, T, Compare>& v) {
    w.begin_object();
    for (const auto& [key, value] : v) {
      w.key(key);
      Codec<T>::write(w, value);
    }
    w.end_object();
  }
};

// ---- Records --------------------------------------------------------------

namespace detail {

template <class T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T>
inline constexpr auto field_keys = std::apply(
    [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; }, Record<T>::fields);

template <class T>
std::size_t find_field(std::string_view key) noexcept {
  constexpr auto& keys = field_keys<T>;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return i;
  return keys.size();
}

template <class T>
std::string record_expectation() {
  return "struct " + std::string(Record<T>::name);
}

template <class T, std::size_t I>
bool read_field(ReadContext& ctx, std::uint32_t object, Path path, std::uint32_t found, T& out) {
  const auto& f = std::get<I>(Record<T>::fields);
  using M = std::remove_cvref_t<decltype(out.*f.member)>;
  if (found == 0) {
    if (is_optional<M>::value || (f.flags & defaulted)) return true;
    return ctx.missing_field(object, path, f.key);
  }
  const std::uint32_t at = found - 1;
  if ((f.flags & null_default) && ctx.node(at).kind == Kind::Null) return true;
  return Codec<M>::read(ctx, at, path, out.*f.member);
}

template <class T, std::size_t I>
bool read_element(ReadContext& ctx, std::uint32_t array, Path path, std::uint32_t found, T& out) {
  const auto& f = std::get<I>(Record<T>::fields);
  using M = std::remove_cvref_t<decltype(out.*f.member)>;
  if (found == 0 && !is_optional<M>::value && !(f.flags & defaulted))
    return ctx.invalid_length(array, path, I,
                              "struct " + std::string(Record<T>::name) + " with " + std::to_string(field_count<T>) +
                                  " elements");
  return read_field<T, I>(ctx, array, path, found, out);
}

template <class T>
using FieldReader = bool (*)(ReadContext&, std::uint32_t, Path, std::uint32_t, T&);

// read_field<T, I> for a field number known only at run time.
template <class T>
inline constexpr auto field_readers = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<FieldReader<T>, sizeof...(I)>{&read_field<T, I>...};
}(std::make_index_sequence<field_count<T>>{});

// Field numbers in ascending byte order of their keys: the order in which a
// parsed tree hands its members over.
template <class T>
inline constexpr auto fields_by_key = [] {
  std::array<std::size_t, field_count<T>> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) { return field_keys<T>[a] < field_keys<T>[b]; });
  return order;
}();

// Reads the members of object `at` into `out`; `skip_key` is a tag member to
// pass over. A text (and its buffered members) is read in the order of the
// text, a repeated key failing where it repeats; a parsed tree keeps the last
// of equal keys and is read in ascending key order. The first bad value wins;
// missing fields are judged afterwards, in declared order.
template <class T>
bool read_fields(ReadContext& ctx, std::uint32_t at, Path path, T& out, std::string_view skip_key = {}) {
  constexpr std::size_t N = field_count<T>;
  const Node& obj = ctx.node(at);
  std::array<std::uint32_t, N> found{};  // value index + 1, 0 when not seen
  for (std::uint32_t k = at + 1; k < obj.end;) {
    const std::uint32_t v = k + 1;
    const std::string_view key = ctx.text(k);
    if (skip_key.empty() || key != skip_key) {
      const std::size_t i = find_field<T>(key);
      if (i < N) {
        if (path == Path::Value) {
          found[i] = v + 1;
        } else {
          if (found[i] != 0) return ctx.duplicate_field(k, path, key);
          found[i] = v + 1;
          if (!field_readers<T>[i](ctx, at, path, v + 1, out)) return false;
        }
      }
    }
    k = ctx.node(v).end;
  }
  if (path == Path::Value) {
    for (const std::size_t i : fields_by_key<T>)
      if (found[i] != 0 && !field_readers<T>[i](ctx, at, path, found[i], out)) return false;
  }
  for (std::size_t i = 0; i < N; ++i)
    if (found[i] == 0 && !field_readers<T>[i](ctx, at, path, 0, out)) return false;
  return true;
}

// The array form: the field values in declared order. Missing trailing fields
// take their defaults where they have one; extra elements fail.
template <class T>
bool read_field_array(ReadContext& ctx, std::uint32_t at, Path path, T& out) {
  constexpr std::size_t N = field_count<T>;
  const Node& arr = ctx.node(at);
  std::array<std::uint32_t, N> found{};
  std::uint32_t element = at + 1;
  std::uint32_t last = at;
  for (std::size_t i = 0; i < arr.count; ++i) {
    if (i == N) return ctx.trailing_elements(at, last, path);
    found[i] = element + 1;
    last = element;
    element = ctx.node(element).end;
  }
  bool ok = true;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((ok = ok && read_element<T, I>(ctx, at, path, found[I], out)), ...);
  }(std::make_index_sequence<N>{});
  return ok;
}

template <class T>
void write_fields(Writer& w, const T& v) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& m = v.*f.member;
              if ((f.flags & omit_empty) && is_empty(m)) return;
              w.key(f.key);
              Codec<std::remove_cvref_t<decltype(m)>>::write(w, m);
            }(),
            ...);
      },
      Record<T>::fields);
}

}  // namespace detail

// The keys of a record's field table, in declared order.
template <class T>
inline constexpr const auto& record_keys = detail::field_keys<T>;

template <class T>
bool is_record_key(std::string_view key) noexcept {
  return detail::find_field<T>(key) < detail::field_count<T>;
}

template <class T>
struct Codec<T, std::enable_if_t<IsRecord<T>>> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, T& out) {
    const Kind k = ctx.node(at).kind;
    if (k != Kind::Array && k != Kind::Object) return ctx.invalid_type(at, path, detail::record_expectation<T>());
    if (!ctx.enter(at, path)) return false;
    if (k == Kind::Array) return detail::read_field_array(ctx, at, path, out);
    return detail::read_fields(ctx, at, path, out);
  }
  static void write(Writer& w, const T& v) {
    w.begin_object();
    detail::write_fields(w, v);
    w.end_object();
  }
};

// ---- Tagged variants ------------------------------------------------------

namespace detail {

template <class V>
struct variant_names;
template <class... A>
struct variant_names<std::variant<A...>> {
  static constexpr std::array<std::string_view, sizeof...(A)> names{Record<A>::variant...};
};

// "one of `a`, `b`, `c`"
std::string expected_one_of(const std::string_view* names, std::size_t count);

template <class V>
const std::string& variant_list() {
  static const std::string list =
      expected_one_of(variant_names<V>::names.data(), variant_names<V>::names.size());
  return list;
}

// Position of the alternative named `name`, or the number of alternatives.
template <class V>
std::size_t find_variant(std::string_view name) noexcept {
  constexpr auto& names = variant_names<V>::names;
  std::size_t i = 0;
  while (i < names.size() && names[i] != name) ++i;
  return i;
}

// "unknown variant `x`, expected one of ...", with the found name cut short for logs.
Error unknown_variant_error(std::string_view name, std::string_view expected_list);

template <class V, std::size_t... I>
bool read_alternative(ReadContext& ctx, std::uint32_t at, Path path, std::size_t which, V& out,
                      std::index_sequence<I...>) {
  bool ok = false;
  ((which == I ? (ok = read_fields(ctx, at, path, out.template emplace<I>(), Tagged<V>::tag), true) : false) || ...);
  return ok;
}

}  // namespace detail

template <class V>
struct Codec<V, std::enable_if_t<IsTagged<V>>> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, V& out) {
    const Node& obj = ctx.node(at);
    if (obj.kind != Kind::Object)
      return ctx.invalid_type(at, path, "internally tagged enum " + std::string(Tagged<V>::name));
    if (!ctx.enter(at, path)) return false;
    std::uint32_t tag_value = 0;  // index + 1
    std::size_t which = 0;
    // A text's members are taken apart first, each whole, unknown ones too.
    for (std::uint32_t k = at + 1; k < obj.end;) {
      const std::uint32_t v = k + 1;
      if (path == Path::Text && !ctx.take_whole(v, path)) return false;
      if (ctx.text(k) == Tagged<V>::tag) {
        if (tag_value != 0 && path != Path::Value) return ctx.duplicate_field(k, path, Tagged<V>::tag);
        tag_value = v + 1;
        // On a parsed tree only the last tag counts, so judge it after the scan.
        if (path != Path::Value && !identify(ctx, v, path, which)) return false;
      }
      k = ctx.node(v).end;
    }
    if (tag_value == 0) return ctx.missing_field(at, path, Tagged<V>::tag);
    if (path == Path::Value && !identify(ctx, tag_value - 1, path, which)) return false;
    const Path fields_path = path == Path::Text ? Path::Buffered : path;
    return detail::read_alternative(ctx, at, fields_path, which, out,
                                    std::make_index_sequence<std::variant_size_v<V>>{});
  }

  static void write(Writer& w, const V& v) {
    std::visit(
        [&](const auto& alt) {
          using A = std::remove_cvref_t<decltype(alt)>;
          w.begin_object();
          w.key(Tagged<V>::tag);
          w.string(Record<A>::variant);
          detail::write_fields(w, alt);
          w.end_object();
        },
        v);
  }

 private:
  static bool identify(ReadContext& ctx, std::uint32_t at, Path path, std::size_t& which) {
    if (ctx.node(at).kind != Kind::String) return ctx.invalid_type(at, path, "variant identifier");
    const std::string_view name = ctx.text(at);
    which = detail::find_variant<V>(name);
    if (which < std::variant_size_v<V>) return true;
    return ctx.unknown_variant(at, path, name, detail::variant_list<V>());
  }
};

// ---- Entry points ---------------------------------------------------------

template <class T>
void write(Writer& w, const T& value) {
  Codec<T>::write(w, value);
}

template <class T>
std::string to_json(const T& value) {
  Writer w(256);
  Codec<T>::write(w, value);
  return std::move(w).take();
}

// Reads a value of a parsed document on the given path.
template <class T>
Result<T> read_value(ValueRef v, Path path, std::string_view source = {}) {
  ReadContext ctx(v.document());
  T out{};
  if (!Codec<T>::read(ctx, v.index(), path, out)) return std::move(ctx).take_error(source);
  return out;
}

// A whole JSON text: a server frame, a stored record, a decrypted payload.
template <class T>
Result<T> from_json(std::string_view text) {
  auto doc = Document::parse(text, Nesting::left_to_reader);
  if (!doc) return doc.error();
  return read_value<T>(doc->root(), Path::Text, text);
}

// A value of an already parsed tree, such as one command argument.
template <class T>
Result<T> from_json_value(ValueRef v) {
  return read_value<T>(v, Path::Value);
}

// The alternative of tagged variant V (its index()) that a tag value names.
template <class V>
  requires IsTagged<V>
Result<std::size_t> variant_index(std::string_view name) {
  const std::size_t i = detail::find_variant<V>(name);
  if (i < std::variant_size_v<V>) return i;
  return detail::unknown_variant_error(name, detail::variant_list<V>());
}

}  // namespace lumbrio::proto::json
