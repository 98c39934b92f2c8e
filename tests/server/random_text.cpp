// Draws from libsodium's random source.
#include "tests/server/random_text.h"

#include <sodium.h>

#include <string_view>

namespace lumbrio::testserver {

std::string random_alnum(std::size_t length) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text(length, '\0');
  for (auto& c : text) c = ALPHABET[randombytes_uniform(static_cast<std::uint32_t>(ALPHABET.size()))];
  return text;
}

}  // namespace lumbrio::testserver
