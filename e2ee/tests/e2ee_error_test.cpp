// Texts of the encryption errors, as people and logs see them.
#include "e2ee/e2ee_error.h"

#include <gtest/gtest.h>

namespace lumbrio::e2ee {
namespace {

// Pins the display and debug texts of E2eeError in a table of five kinds, and its conversion to
// the generic error. Kinds made with a detail append it after a colon in the display text and
// quote it in parentheses in the debug text; bad_signature and no_session have a fixed sentence
// and a bare name.
struct ErrorCase {
  E2eeError error;
  const char* display;
  const char* debug;
};

TEST(E2eeErrorTest, DisplayAndDebugTextsPerKind) {
  const ErrorCase cases[] = {
      {E2eeError::key("x"), "geçersiz anahtar: x", "Key(\"x\")"},
      {E2eeError::bad_signature(), "imza doğrulanamadı", "BadSignature"},
      {E2eeError::no_session(), "bu cihazla oturum yok ve tek kullanımlık anahtar verilmedi", "NoSession"},
      {E2eeError::decrypt("eşleşen oturum yok"), "mesaj çözülemedi: eşleşen oturum yok",
       "Decrypt(\"eşleşen oturum yok\")"},
      {E2eeError::pickle("BAD_ACCOUNT_KEY"), "saklanan veri açılamadı: BAD_ACCOUNT_KEY", "Pickle(\"BAD_ACCOUNT_KEY\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(E2eeErrorTest, TravelsAsTheGenericErrorWithItsDisplayText) {
  const Result<int, E2eeError> failed = E2eeError::no_session();
  const Result<int> generic = failed.error();
  EXPECT_TRUE(generic.has_error());
  // The display text is what survives the conversion, not the debug form.
  const Error error = failed.error();
  EXPECT_EQ(error.text(), "bu cihazla oturum yok ve tek kullanımlık anahtar verilmedi");
}

}  // namespace
}  // namespace lumbrio::e2ee
