// Parsing of server address lists and certificate pins.
#include "apps/desktop/net/server_address.h"

#include "apps/desktop/net/default_servers.h"

#include "base/hex.h"
#include "base/text.h"

namespace lumbrio::net {

// Turns a server address text into URLs with checked pins. address_entries() splits the list,
// parse_entry() cuts one entry at '#', and parse_fragment() reads the pin kind and passes each
// digest to parse_pin(). The first error ends the parse of that entry and is returned unchanged.
// The pieces from address_entries() are views, so the text passed in must outlive them, while a
// ServerEntry owns its URL.
const std::string_view OLD_DEFAULT_ADDRESS = generated::DEFAULT_OLD;
const std::string_view DEFAULT_PRIMARY_ADDRESS = generated::DEFAULT_PRIMARY;

std::string default_address_list() {
  return std::string(DEFAULT_PRIMARY_ADDRESS) + "|" + std::string(OLD_DEFAULT_ADDRESS);
}

namespace {

Result<PinKind> parse_fragment(std::string_view fragment) {
  constexpr std::string_view CERT_PREFIX = "sha256=";
  constexpr std::string_view SPKI_PREFIX = "spki=";
  PinKind pin;
  if (fragment.starts_with(CERT_PREFIX)) {
    // The whole remainder is one digest here. Two joined by a comma make 129 characters and are
    // refused.
    auto d = parse_pin(fragment.substr(CERT_PREFIX.size()));
    if (!d) return d.error();
    pin.digests.push_back(*d);
    return pin;
  }
  if (!fragment.starts_with(SPKI_PREFIX)) return fail("adres sonu #sha256=... ya da #spki=... olmalı");
  pin.kind = PinKind::Kind::Spki;
  std::string_view rest = fragment.substr(SPKI_PREFIX.size());
  // Each round takes the text up to the next comma. A trailing comma leaves an empty last piece,
  // which parse_pin() refuses, so the whole pin fails.
  while (true) {
    const auto comma = rest.find(',');
    auto d = parse_pin(rest.substr(0, comma));
    if (!d) return d.error();
    pin.digests.push_back(*d);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return pin;
}

}  // namespace

std::string to_string(const PinKind& pin) {
  std::string out = pin.kind == PinKind::Kind::Cert ? "Cert(" : "Spki([";
  for (std::size_t i = 0; i < pin.digests.size(); ++i) {
    if (i) out += ", ";
    out += to_hex(pin.digests[i]);
  }
  out += pin.kind == PinKind::Kind::Cert ? ")" : "])";
  return out;
}

Result<Digest> parse_pin(std::string_view text) {
  std::string hex;
  for (char c : text)
    if (c != ' ' && c != ':') hex += c;
  // Counted after the separators are dropped: 32 bytes written as AB:CD:... are 95 characters, of
  // which 64 remain.
  if (hex.size() != 64) return fail("parmak izi 64 onaltılık karakter olmalı");
  Digest d{};
  for (std::size_t i = 0; i < d.size(); ++i) {
    const int hi = hex_digit_value(hex[2 * i]);
    const int lo = hex_digit_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return fail("geçersiz parmak izi");
    // The digits 'a' and '3' give 10 << 4 | 3 = 163.
    d[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return d;
}

Result<ServerEntry> parse_entry(std::string_view entry) {
  ServerEntry out;
  const auto hash = entry.find('#');
  // Without a '#', hash is npos and the whole entry becomes the URL.
  out.url = std::string(entry.substr(0, hash));
  if (hash != std::string_view::npos) {
    // A '#' with nothing after it is an error here, not an entry without a pin.
    auto pin = parse_fragment(entry.substr(hash + 1));
    if (!pin) return pin.error();
    out.pin = std::move(*pin);
  }
  if (out.url.starts_with("wss://")) {
    if (!out.pin) return fail("wss adresi sertifika parmak izi içermeli (#sha256=...)");
    out.tls = true;
  } else if (!out.url.starts_with("ws://")) {
    return fail("adres ws:// veya wss:// ile başlamalı");
  }
  return out;
}

std::vector<std::string_view> address_entries(std::string_view address) {
  // Only a text that equals the old address exactly is replaced; inside a longer list it is an
  // ordinary entry.
  if (address == OLD_DEFAULT_ADDRESS) return {DEFAULT_PRIMARY_ADDRESS, OLD_DEFAULT_ADDRESS};
  std::vector<std::string_view> out;
  while (true) {
    const auto bar = address.find('|');
    const std::string_view piece = trim(address.substr(0, bar));
    // Blank pieces are dropped, so "a | | b" gives a and b, and a lone "|" gives an empty list.
    if (!piece.empty()) out.push_back(piece);
    if (bar == std::string_view::npos) break;
    address.remove_prefix(bar + 1);
  }
  return out;
}

}  // namespace lumbrio::net
