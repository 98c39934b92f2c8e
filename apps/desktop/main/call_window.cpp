// The call window's rules. Window operations run in the order the steps
// list them; `compact` is swapped atomically, so only the first of several
// requests to enter takes the geometry it returns to.
#include "apps/desktop/main/call_window.h"

#include "base/saturating.h"
#include "base/ui_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumbrio::desktop {
namespace {

// Bounds the numbers a page sends and plays each window command as a fixed run of WindowOps calls.
// CallWindowState keeps two geometries: last_ follows resizes and moves while the window is
// neither compact nor minimised, and saved_ is what enter_compact sets aside for leave_compact to
// use up. Destruction clears both and the compact flag, so the next window starts fresh. Each
// geometry has its own mutex, and no path holds both at once.
constexpr Text CALL_WINDOW_TITLE{"Lumbrio · görüşme", "Lumbrio · call"};
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();

std::uint32_t pixels(double value, std::uint32_t lo, std::uint32_t hi) {
  return static_cast<std::uint32_t>(page_pixels(value, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi)));
}

// A product of the placement, truncated toward zero and kept in the signed 32-bit range.
std::int64_t truncated(double value) { return saturating_cast<std::int32_t>(value); }

std::int32_t to_i32(std::int64_t value) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, I32_MIN, I32_MAX)); }

}  // namespace

std::string_view call_window_title() { return CALL_WINDOW_TITLE.shown(); }

std::int32_t page_pixels(double value, std::int32_t lo, std::int32_t hi) {
  // std::clamp would hand a NaN back unchanged, since comparisons with it are false, so it is
  // caught before the clamp and the cast.
  if (std::isnan(value)) return lo;
  return saturating_cast<std::int32_t>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

Point page_point(double x, double y) { return {page_pixels(x, I32_MIN, I32_MAX), page_pixels(y, I32_MIN, I32_MAX)}; }

Size compact_size(double w, double h) {
  return {pixels(w, COMPACT_MIN_SIZE.width, COMPACT_MAX_SIZE.width), pixels(h, COMPACT_MIN_SIZE.height, COMPACT_MAX_SIZE.height)};
}

Size camera_size(double w, double h) {
  return {pixels(w, CAMERA_MIN_SIZE.width, CAMERA_MAX_SIZE.width), pixels(h, CAMERA_MIN_SIZE.height, CAMERA_MAX_SIZE.height)};
}

// Nothing in this window is larger than the largest box it is ever made.
Size uncompact_size(double w, double h) {
  return {pixels(w, UNCOMPACT_MIN_SIZE.width, COMPACT_MAX_SIZE.width),
          pixels(h, UNCOMPACT_MIN_SIZE.height, COMPACT_MAX_SIZE.height)};
}

// Sums in 64 bits, so a position near the 32-bit limit cannot overflow before to_i32 clamps it. A
// 300x200 box on a 1920x1040 area at (0, 0) with scale 1.5 has a margin of 30 and lands at x =
// 1920 - (30 + 450) = 1440, y = 1040 - (30 + 300) = 710.
Point corner_position(const WorkArea& area, Size size) {
  const std::int64_t margin = truncated(CORNER_MARGIN * area.scale);
  const std::int64_t x = std::int64_t{area.position.x} + area.size.width - (margin + truncated(size.width * area.scale));
  const std::int64_t y = std::int64_t{area.position.y} + area.size.height - (margin + truncated(size.height * area.scale));
  return {to_i32(x), to_i32(y)};
}

WindowSpec call_window_spec(bool video, bool ringing) {
  return {.size = video ? CALL_VIDEO_SIZE : CALL_VOICE_SIZE, .min_size = CALL_MIN_SIZE, .on_top = ringing, .position = {}};
}

WindowSpec camera_window_spec(Point position, Size size) {
  return {.size = size, .min_size = CAMERA_MIN_SIZE, .on_top = false, .position = position};
}

void reopen_call_window(WindowOps& window, bool ringing) {
  window.show();
  // An unanswered minimized() counts as not minimised here and throughout.
  if (window.minimized().value_or(false)) window.restore();
  window.set_on_top(ringing);
  window.focus();
}

// Size and place are set before show, so the window appears where it belongs; unlike the other
// two, this neither restores nor focuses.
void reopen_camera_window(WindowOps& window, Point position, Size size) {
  window.resize(size, Unit::logical);
  window.move_to(position, Unit::logical);
  window.show();
}

void focus_window(WindowOps& window) {
  window.show();
  if (window.minimized().value_or(false)) window.restore();
  window.focus();
}

// Both reads must succeed, so a valid geometry never pairs a real position with a default size.
std::optional<Geometry> CallWindowState::read(WindowOps& window) {
  const auto position = window.outer_position();
  const auto size = window.inner_size();
  if (!position || !size) return std::nullopt;
  return Geometry{.valid = true, .position = *position, .size = *size};
}

void CallWindowState::created(WindowOps& window) {
  if (auto geometry = read(window)) {
    std::lock_guard lock(last_mutex_);
    last_ = *geometry;
  }
}

void CallWindowState::record(WindowOps& window) {
  auto geometry = read(window);
  // An empty size is dropped, and last_ keeps the previous usable geometry.
  if (!geometry || geometry->size.width == 0 || geometry->size.height == 0) return;
  std::lock_guard lock(last_mutex_);
  last_ = *geometry;
}

Geometry CallWindowState::last() const {
  std::lock_guard lock(last_mutex_);
  return last_;
}

Geometry CallWindowState::saved() const {
  std::lock_guard lock(saved_mutex_);
  return saved_;
}

void CallWindowState::enter_compact(WindowOps& window, Size size) {
  // The flag goes up before the steps below, so on_event ignores the resizes and moves they cause
  // and last_ keeps the full window's geometry. A request while already compact skips the saving
  // but still resizes and places the box.
  if (!compact_.exchange(true)) {
    // A minimised window's own geometry is not the one to come back to.
    std::optional<Geometry> now;
    if (!window.minimized().value_or(false)) now = read(window);
    if (now && now->size.width == 0) now.reset();
    // last() may itself be invalid when nothing was ever recorded; leave_compact then takes its
    // fallback size.
    const Geometry taken = now ? *now : last();
    std::lock_guard lock(saved_mutex_);
    saved_ = taken;
  }
  // The box may be as small as 200x72, below the call window's 360x440 minimum, so the limit is
  // lowered before the resize.
  window.set_min_size(COMPACT_MIN_SIZE);
  window.set_decorated(false);
  if (window.minimized().value_or(false)) window.restore();
  window.show();
  window.set_on_top(true);
  window.resize(size, Unit::logical);
  // corner_position has already applied the scale, hence physical units; with no monitor known the
  // window stays where it is.
  if (auto area = window.monitor()) window.move_to(corner_position(*area, size), Unit::physical);
}

void CallWindowState::leave_compact(WindowOps& window, Size size, bool top) {
  // Leaving when not compact does nothing. Clearing the flag first lets the events of the resize
  // and move below be recorded again.
  if (!compact_.exchange(false)) return;
  window.set_decorated(true);
  window.set_min_size(CALL_MIN_SIZE);
  window.set_on_top(top);
  Geometry saved;
  {
    std::lock_guard lock(saved_mutex_);
    saved = saved_;
    // Only the flag is cleared, so saved() still shows the old numbers, marked invalid.
    saved_.valid = false;  // used once
  }
  // The saved geometry was read in physical pixels and returns in them; the page's fallback size
  // is logical and has no position, so the window is centred.
  if (saved.valid) {
    window.resize(saved.size, Unit::physical);
    window.move_to(saved.position, Unit::physical);
  } else {
    window.resize(size, Unit::logical);
    window.center();
  }
  window.focus();
}

EventFollow CallWindowState::on_event(WindowOps& window, WindowEvent event) {
  switch (event) {
    case WindowEvent::resized:
      if (compact()) return EventFollow::none;
      // Minimising can arrive as a resize; the state stays untouched and the caller is told to
      // send the shrink event later.
      if (window.minimized().value_or(false)) return EventFollow::shrink_later;
      record(window);
      return EventFollow::none;
    case WindowEvent::moved:
      if (compact() || window.minimized().value_or(false)) return EventFollow::none;
      record(window);
      return EventFollow::none;
    case WindowEvent::destroyed: {
      compact_ = false;
      {
        std::lock_guard lock(saved_mutex_);
        saved_ = {};
      }
      std::lock_guard lock(last_mutex_);
      last_ = {};
      return EventFollow::closed;
    }
  }
  return EventFollow::none;
}

}  // namespace lumbrio::desktop
