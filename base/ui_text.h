// Texts a person reads in both languages of the program (`Text{tr, en}`), and
// the process-wide language they are shown in: Turkish unless the program
// switched to English at start-up.
#pragma once

#include <atomic>
#include <string_view>

namespace lumbrio {

// True: person-facing texts in English. Set once at start-up; read anywhere.
extern std::atomic<bool> ENGLISH_UI;

void set_english_ui(bool english) noexcept;

// True while the front end reports its app lock engaged: notifications then
// name neither the conversation nor the message.
extern std::atomic<bool> APP_LOCKED;

struct Text {
  std::string_view tr;
  std::string_view en;

  // The form for the current language.
  std::string_view shown() const noexcept { return ENGLISH_UI.load(std::memory_order_relaxed) ? en : tr; }
};

}  // namespace lumbrio
