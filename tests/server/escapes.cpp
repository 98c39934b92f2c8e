// Lower-case \u escapes.
#include "tests/server/escapes.h"

#include <algorithm>
#include <cctype>

namespace lumbrio::testserver {

// Steps past each escape as a pair, so in an escaped backslash followed by u00AB the second
// backslash starts no escape and AB stays upper case.
void lower_case_escapes(std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] == 'u') {
      for (std::size_t j = i + 2; j < std::min(i + 6, text.size()); ++j) {
        text[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[j])));
      }
    }
    ++i;  // skip the escaped character
  }
}

}  // namespace lumbrio::testserver
