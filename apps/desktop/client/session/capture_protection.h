// Keeping the main window out of screenshots and screen recordings while
// view-once media is shown. The desktop shell stands behind this where the
// platform can do it; tests bring their own. No Linux window can be kept out
// of capture, so there the default one refuses to switch on.
#pragma once

#include "base/result.h"

#include <memory>
#include <string_view>

namespace lumbrio::client {

inline constexpr std::string_view CAPTURE_PROTECTION_FAILED_TEXT = "ekran görüntüsü koruması açılamadı";

class CaptureProtection {
 public:
  virtual ~CaptureProtection() = default;
  // `on`: kept out of capture from now on, or CAPTURE_PROTECTION_FAILED_TEXT;
  // off always succeeds.
  virtual Result<void> set(bool on) = 0;
  // Whether the window is kept out of capture now.
  virtual bool active() const = 0;
};

// What this platform offers: nothing, so switching on always fails.
std::shared_ptr<CaptureProtection> unavailable_capture_protection();

}  // namespace lumbrio::client
