/*
 * Feeds text to the address parser and compares the results with literal ones, from a single pin,
 * through one entry with its fragment, up to a whole list split at "|". outcome() flattens a
 * parsed entry or its error into one line, so a table row can expect either. The last test closes
 * the circle by parsing every entry of the default list.
 */
#include "apps/desktop/net/server_address.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::net::server_address_test {
namespace {

// 64 digits whose second half has its letters in upper case; the expected texts below show them in
// lower case.
const std::string HEX = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

std::string outcome(std::string_view entry) {
  auto e = parse_entry(entry);
  if (!e) return e.error().text();
  std::string out = e->tls ? "tls " : "plain ";
  out += e->url;
  if (e->pin) out += " " + to_string(*e->pin);
  return out;
}

TEST(ServerAddress, ParsesPins) {
  struct Case {
    const char* what;
    std::string text;
    // Null means that the text must parse.
    const char* expected;
  };
  const std::string colons = "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff: 00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff";
  // The bad-character rows are kept at 64 bytes, so the length cannot be what fails: "ş" takes two
  // bytes in UTF-8 and therefore replaces two digits.
  const Case cases[] = {
      {"plain hex, both cases", HEX, nullptr},
      {"colon pairs and spaces", colons, nullptr},
      {"63 digits", HEX.substr(1), "parmak izi 64 onaltılık karakter olmalı"},
      {"65 digits", HEX + "0", "parmak izi 64 onaltılık karakter olmalı"},
      {"one non-hex digit", "g" + HEX.substr(1), "geçersiz parmak izi"},
      {"tab is not ignored", "\t" + HEX.substr(1), "geçersiz parmak izi"},
      {"non-ASCII letter", "ş" + HEX.substr(2), "geçersiz parmak izi"},
  };
  for (const auto& c : cases) {
    auto d = parse_pin(c.text);
    EXPECT_EQ(d ? std::string() : d.error().text(), c.expected ? c.expected : "") << c.what;
  }
  // Colons and spaces do not count, so both spellings give the same digest.
  EXPECT_EQ(parse_pin(colons).value(), parse_pin(HEX).value());
}

TEST(ServerAddress, ChecksFragmentThenScheme) {
  const std::string lower = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  const std::string other = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
  struct Case {
    const char* what;
    std::string entry;
    std::string expected;
  };
  // A trailing comma leaves an empty second pin, which fails on length. The last row is wrong in
  // both fragment and scheme, and its expected text fixes which is reported.
  const Case cases[] = {
      {"wss with certificate pin", "wss://h/ws#sha256=" + HEX, "tls wss://h/ws Cert(" + lower + ")"},
      {"wss with two key pins", "wss://h/ws#spki=" + HEX + "," + other,
       "tls wss://h/ws Spki([" + lower + ", " + other + "])"},
      {"wss without a fragment", "wss://h/ws", "wss adresi sertifika parmak izi içermeli (#sha256=...)"},
      {"bare #", "wss://h/ws#", "adres sonu #sha256=... ya da #spki=... olmalı"},
      {"unknown fragment", "wss://h/ws#md5=00", "adres sonu #sha256=... ya da #spki=... olmalı"},
      {"trailing comma in key pins", "wss://h/ws#spki=" + HEX + ",", "parmak izi 64 onaltılık karakter olmalı"},
      {"ws with a bad pin", "ws://h/ws#sha256=12", "parmak izi 64 onaltılık karakter olmalı"},
      {"ws with a good pin keeps it unused", "ws://h:8080/ws#sha256=" + HEX, "plain ws://h:8080/ws Cert(" + lower + ")"},
      {"ws without pin", "ws://127.0.0.1:1/", "plain ws://127.0.0.1:1/"},
      {"upper-case scheme", "WSS://h/ws#sha256=" + HEX, "adres ws:// veya wss:// ile başlamalı"},
      {"bad fragment reported before bad scheme", "http://h#x", "adres sonu #sha256=... ya da #spki=... olmalı"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.entry), c.expected) << c.what;
}

TEST(ServerAddress, SplitsTrimsAndReplacesTheOldDefault) {
  // Trimming covers the no-break space and, in the next check, the ideographic space; parts left
  // empty are dropped.
  EXPECT_TRUE(address_entries(" | \u00A0|  ").empty());
  EXPECT_EQ(address_entries(" ws://a | |\tws://b\u3000"), (std::vector<std::string_view>{"ws://a", "ws://b"}));
  EXPECT_EQ(address_entries(OLD_DEFAULT_ADDRESS),
            (std::vector<std::string_view>{DEFAULT_PRIMARY_ADDRESS, OLD_DEFAULT_ADDRESS}));
  // The entries are string_views that own no text, so the string they are cut from needs a name
  // that outlives them; `list` below is kept for the same reason.
  const std::string spaced = std::string(OLD_DEFAULT_ADDRESS) + " ";
  EXPECT_EQ(address_entries(spaced), (std::vector<std::string_view>{OLD_DEFAULT_ADDRESS}))
      << "only the exact text is replaced; otherwise it is one trimmed entry";
  EXPECT_EQ(default_address_list(), std::string(DEFAULT_PRIMARY_ADDRESS) + "|" + std::string(OLD_DEFAULT_ADDRESS));
  const std::string list = default_address_list();
  for (auto entry : address_entries(list)) EXPECT_TRUE(parse_entry(entry)) << entry;
}

}  // namespace
}  // namespace lumbrio::net::server_address_test
