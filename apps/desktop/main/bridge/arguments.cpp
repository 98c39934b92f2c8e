// One reader per argument type over the JSON codec, so the reasons are the
// codec's own ("invalid type: integer `5`, expected a string") and numbers are
// range-checked by the same rules as every other record.
#include "apps/desktop/main/bridge/arguments.h"

#include "apps/desktop/main/bridge/texts.h"
#include "proto/json_document.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

namespace lumbrio::bridge {
namespace {

namespace json = proto::json;

// Each reader fills `out` in place (a variant returned inside a result trips
// g++ 12's uninitialised-use warning).
template <class T>
Result<void> read_as(json::ValueRef v, ArgValue& out) {
  auto read = json::read_value<T>(v, json::Path::Value);
  if (!read) return read.error();
  out.emplace<T>(std::move(*read));
  return {};
}

// Any JSON number, as a double.
Result<void> read_f64(json::ValueRef v, ArgValue& out) {
  json::ReadContext ctx(v.document());
  if (v.kind() != json::Kind::Number) {
    ctx.invalid_type(v.index(), json::Path::Value, "f64");
    return std::move(ctx).take_error({});
  }
  const std::string_view t = v.text();
  double number = 0;
  if (std::from_chars(t.data(), t.data() + t.size(), number).ec != std::errc()) {
    ctx.invalid_value(v.index(), json::Path::Value, fmt::format("number `{}`", t), "f64");
    return std::move(ctx).take_error({});
  }
  out.emplace<double>(number);
  return {};
}

// Copied straight from the document, which zeroes its own buffer.
Result<void> read_secret(json::ValueRef v, ArgValue& out) {
  if (v.kind() != json::Kind::String) return read_as<std::string>(v, out);  // its type error
  out.emplace<SecretBytes>(SecretBytes::copy_of(v.text()));
  return {};
}

Result<void> read_settings(json::ValueRef v, ArgValue& out) {
  auto read = store::Settings::deserialize_value(v);
  if (!read) return read.error();
  out.emplace<store::Settings>(std::move(*read));
  return {};
}

// A record is read by its own reader from its compact text, so a key given
// twice is refused and the reasons (and positions) are the reader's.
template <class T, class Reader>
Result<void> read_record(json::ValueRef v, ArgValue& out, Reader reader) {
  auto raw = json::read_value<json::RawJson>(v, json::Path::Value);
  if (!raw) return raw.error();
  auto read = reader(*raw);
  if (!read) return read.error();
  out.emplace<T>(std::move(*read));
  return {};
}

// Its reader takes null as none, which leaves the argument absent.
Result<void> read_text_extra(json::ValueRef v, ArgValue& out) {
  auto raw = json::read_value<json::RawJson>(v, json::Path::Value);
  if (!raw) return raw.error();
  auto extra = proto::TextExtra::from_command_arg(std::move(*raw));
  if (!extra) return extra.error();
  if (*extra) out.emplace<proto::TextExtra>(std::move(**extra));
  return {};
}

Result<void> read_arg(ArgType type, json::ValueRef v, ArgValue& out) {
  switch (type) {
    case ArgType::text:
    case ArgType::opt_text:
      return read_as<std::string>(v, out);
    case ArgType::secret_text:
      return read_secret(v, out);
    case ArgType::texts:
      return read_as<std::vector<std::string>>(v, out);
    case ArgType::boolean:
    case ArgType::opt_boolean:
      return read_as<bool>(v, out);
    case ArgType::f64:
      return read_f64(v, out);
    case ArgType::i64:
    case ArgType::opt_i64:
      return read_as<std::int64_t>(v, out);
    case ArgType::u32:
    case ArgType::opt_u32:
      return read_as<std::uint32_t>(v, out);
    case ArgType::small_uints:
      return read_as<std::vector<std::uint8_t>>(v, out);
    case ArgType::settings:
      return read_settings(v, out);
    case ArgType::opt_text_extra:
      return read_text_extra(v, out);
    case ArgType::opt_call_meta:
      return read_record<client::calls::CallMeta>(v, out, &client::calls::CallMeta::from_command_arg);
    case ArgType::call_signal:
      return read_record<proto::CallSignal>(
          v, out, [](const json::RawJson& r) { return proto::call_signal::from_command_arg(r.json); });
    case ArgType::group_patch:
      return read_record<proto::GroupPatch>(
          v, out, [](const json::RawJson& r) { return proto::read_group_patch(r.json); });
    case ArgType::contact_patch:
      return read_record<client::people::ContactPatch>(
          v, out, [](const json::RawJson& r) { return client::people::read_contact_patch(r.json); });
    case ArgType::opt_file_filters:
      return read_record<FileFilters>(v, out, [](const json::RawJson& r) { return read_file_filters(r.json); });
  }
  return Error("unknown argument type");
}

}  // namespace

Error invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return Error(fmt::format(fmt::runtime(INVALID_ARGS_TEXT), key, command, reason));
}

namespace {

Result<Arguments> decode(const Command& command, const Payload& payload) {
  const auto args = command.args();
  if (args.empty()) return Arguments{};
  if (!std::holds_alternative<JsonPayload>(payload))
    return invalid_args(args.front().key, command.name,
                        fmt::format(fmt::runtime(BYTES_PAYLOAD_TEXT), command.name, args.front().key));

  // An empty text is a call without arguments; a text that does not parse
  // fails at the first argument with the parser's reason.
  const std::string& text = std::get<JsonPayload>(payload).text;
  std::optional<json::Document> doc;
  if (!text.empty()) {
    auto parsed = json::Document::parse(text);
    if (!parsed) return invalid_args(args.front().key, command.name, parsed.error().text());
    doc.emplace(std::move(*parsed));
  }
  const bool object = doc && doc->root().kind() == json::Kind::Object;

  std::vector<ArgValue> values(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const ArgSpec& arg = args[i];
    const auto v = object ? doc->root().get(arg.key) : std::nullopt;
    if (!v || (v->is_null() && is_optional(arg.type))) {
      if (!is_optional(arg.type))
        return invalid_args(arg.key, command.name,
                            fmt::format(fmt::runtime(MISSING_KEY_TEXT), command.name, arg.key));
      continue;
    }
    if (auto read = read_arg(arg.type, *v, values[i]); !read)
      return invalid_args(arg.key, command.name, read.error().text());
  }
  return Arguments(std::move(values));
}

bool has_secret(const Command& command) {
  const auto args = command.args();
  return std::any_of(args.begin(), args.end(), [](const ArgSpec& a) { return a.type == ArgType::secret_text; });
}

}  // namespace

Result<Arguments> decode_arguments(const Command& command, Payload& payload) {
  auto decoded = decode(command, payload);
  if (auto* json = std::get_if<JsonPayload>(&payload); json && has_secret(command)) {
    wipe(json->text);
    json->text.clear();
  }
  return decoded;
}

}  // namespace lumbrio::bridge
