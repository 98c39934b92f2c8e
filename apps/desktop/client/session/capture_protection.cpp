/*
 * Turning protection on always fails here and turning it off always succeeds, so a caller has to
 * check the result before showing the media.
 */
#include "apps/desktop/client/session/capture_protection.h"

namespace lumbrio::client {

namespace {

class Unavailable final : public CaptureProtection {
 public:
  Result<void> set(bool on) override {
    if (on) return fail(CAPTURE_PROTECTION_FAILED_TEXT);
    return {};
  }
  bool active() const override { return false; }
};

}  // namespace

std::shared_ptr<CaptureProtection> unavailable_capture_protection() { return std::make_shared<Unavailable>(); }

}  // namespace lumbrio::client
