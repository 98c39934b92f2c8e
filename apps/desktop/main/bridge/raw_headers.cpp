/*
 * Reads a header as text in two steps: plain_header rejects a value with any byte outside the
 * accepted set, then header_text decodes its percent escapes. Non-ASCII text must therefore arrive
 * escaped.
 */
#include "apps/desktop/main/bridge/raw_headers.h"

#include "apps/desktop/main/bridge/percent_decode.h"

#include <algorithm>

namespace lumbrio::bridge {
namespace {

bool visible(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == '\t' || (u >= 0x20 && u <= 0x7E);
}

}  // namespace

std::optional<std::string_view> plain_header(const Invoke& invoke, std::string_view name) {
  const auto value = invoke.header(name);
  // An empty value passes, as all_of is true over no characters, so it stays distinct from a
  // missing header.
  if (!value || !std::all_of(value->begin(), value->end(), visible)) return std::nullopt;
  return value;
}

std::string percent_decode_header(std::string_view value) { return percent_decode(value, Plus::kept); }

std::optional<std::string> header_text(const Invoke& invoke, std::string_view name) {
  const auto value = plain_header(invoke, name);
  if (!value) return std::nullopt;
  return percent_decode_header(*value);
}

}  // namespace lumbrio::bridge
