// The language of the texts the back end writes for people: Turkish unless
// the user picked English. One process-wide flag, read without waiting.
#pragma once

#include <string_view>

namespace lumbrio::client {

// A text the back end writes for people, in both languages.
struct Text {
  std::string_view tr;
  std::string_view en;
};

// True while English texts are chosen; false (Turkish) at start.
bool english_ui() noexcept;
// Set at start from the language file and by the language command.
void set_english_ui(bool english) noexcept;

// The form of `text` in the given language.
constexpr std::string_view in(const Text& text, bool english) noexcept { return english ? text.en : text.tr; }
// The form of `text` in the language chosen now.
inline std::string_view in_ui(const Text& text) noexcept { return in(text, english_ui()); }

}  // namespace lumbrio::client
