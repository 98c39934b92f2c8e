// Display and debug texts of the encryption errors.
#include "e2ee/e2ee_error.h"

#include <stdexcept>

namespace lumbrio::e2ee {

std::string E2eeError::display() const {
  // There is no default case, so compilers can warn when a new kind has no text. A new kind needs
  // a case here and in debug().
  switch (kind_) {
    case Kind::Key: return "geçersiz anahtar: " + detail_;
    case Kind::BadSignature: return "imza doğrulanamadı";
    case Kind::NoSession: return "bu cihazla oturum yok ve tek kullanımlık anahtar verilmedi";
    case Kind::Decrypt: return "mesaj çözülemedi: " + detail_;
    case Kind::Pickle: return "saklanan veri açılamadı: " + detail_;
  }
  return {};
}

std::string E2eeError::debug() const {
  // A Pickle error with detail x reads Pickle("x").
  const auto with_detail = [this](const char* name) { return std::string(name) + "(\"" + detail_ + "\")"; };
  switch (kind_) {
    case Kind::Key: return with_detail("Key");
    case Kind::BadSignature: return "BadSignature";
    case Kind::NoSession: return "NoSession";
    case Kind::Decrypt: return with_detail("Decrypt");
    case Kind::Pickle: return with_detail("Pickle");
  }
  return {};
}

// Boost calls this when value() is used on a failed result. That is a mistake in the calling code,
// hence logic_error and the debug text.
void throw_exception_from_error(const E2eeError& error, const boost::source_location&) {
  throw std::logic_error("result holds an error: " + error.debug());
}

}  // namespace lumbrio::e2ee
