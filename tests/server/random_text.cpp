// Draws from libsodium's random source.
#include "tests/server/random_text.h"

#include <sodium.h>

#include <string_view>

namespace lumbrio::testserver {

namespace {

// Picks each character by an index from randombytes_uniform, which favours no index, where a plain
// remainder could.
constexpr std::string_view UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view DIGITS = "0123456789";
constexpr std::size_t USER_ID_CHARS = 12;

}  // namespace

std::string random_from(std::string_view alphabet, std::size_t length) {
  std::string text(length, '\0');
  for (auto& c : text) c = alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
  return text;
}

std::string random_alnum(std::size_t length) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return random_from(ALPHABET, length);
}

std::string random_user_id() {
  static const std::string alphabet = std::string(UPPER) + std::string(DIGITS);
  std::string id;
  // Redraws the whole id instead of forcing a digit into it, so all ids with a digit stay equally
  // likely. About 2% of draws, (26/36)^12, have none and are repeated.
  do id = random_from(alphabet, USER_ID_CHARS);
  while (id.find_first_of(DIGITS) == std::string::npos);
  return id;
}

}  // namespace lumbrio::testserver
