// Server address texts: "|"-separated WebSocket URLs, each wss:// one pinned by
// "#sha256=<digest of the certificate>" or "#spki=<digest>[,<digest>...]".
#pragma once

#include "base/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::net {

using Digest = std::array<std::uint8_t, 32>;

struct PinKind {
  enum class Kind { Cert, Spki };
  Kind kind = Kind::Cert;
  std::vector<Digest> digests;  // exactly one for Cert

  friend bool operator==(const PinKind&, const PinKind&) = default;
};

// Diagnostic form for logs: "Cert(ab12...)" / "Spki([ab12..., cd34...])".
std::string to_string(const PinKind& pin);

struct ServerEntry {
  std::string url;  // without the fragment, which never reaches the server
  std::optional<PinKind> pin;
  bool tls = false;
};

// 64 hex digits, either case; spaces and ':' anywhere are ignored.
Result<Digest> parse_pin(std::string_view text);

// One entry of an address list, checked for its pin and scheme.
Result<ServerEntry> parse_entry(std::string_view entry);

// The trimmed, non-empty entries in order; the old built-in address stands for
// the built-in list.
std::vector<std::string_view> address_entries(std::string_view address);

// The address earlier versions stored by default; connecting to it tries the
// primary address first and then it.
extern const std::string_view OLD_DEFAULT_ADDRESS;
extern const std::string_view DEFAULT_PRIMARY_ADDRESS;
// "primary|old": the built-in default address list.
std::string default_address_list();

}  // namespace lumbrio::net
