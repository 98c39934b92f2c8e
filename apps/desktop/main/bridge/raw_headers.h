// How raw-body commands read their `x-` headers: a header counts only when it
// holds visible ASCII and tabs; names and captions are percent-decoded into
// UTF-8, each invalid sequence becoming U+FFFD.
#pragma once

#include "apps/desktop/main/bridge/invoke.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::bridge {

// The value unchanged, or none when missing or holding any other byte.
std::optional<std::string_view> plain_header(const Invoke& invoke, std::string_view name);

// "%" and two hex digits (either case) become that byte; everything else,
// "+" and a stray "%" included, passes unchanged.
std::string percent_decode_header(std::string_view value);

// plain_header, then percent_decode_header.
std::optional<std::string> header_text(const Invoke& invoke, std::string_view name);

}  // namespace lumbrio::bridge
