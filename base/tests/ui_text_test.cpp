// The language flag chooses the form of every bilingual text and error.
#include "base/result.h"
#include "base/ui_text.h"

#include <gtest/gtest.h>

namespace lumbrio {
namespace {

constexpr Text GREETING{"merhaba", "hello"};

TEST(UiText, TurkishUntilSwitchedAndBackAgain) {
  EXPECT_EQ(GREETING.shown(), "merhaba");
  EXPECT_EQ(fail(GREETING).text(), "merhaba");
  set_english_ui(true);
  EXPECT_EQ(GREETING.shown(), "hello");
  EXPECT_EQ(fail(GREETING).text(), "hello");
  set_english_ui(false);
  EXPECT_EQ(GREETING.shown(), "merhaba");
}

}  // namespace
}  // namespace lumbrio
