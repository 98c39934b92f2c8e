// The second window, labelled "kamera", without a window system: its sizes
// and title, the compact flag and the geometry kept across the compact box,
// the clamps of the numbers a page sends, and the steps of each window
// command, done on a `WindowOps` that the program's window implements (the
// tests record them). Physical pixels are the window system's, logical ones
// are physical divided by the monitor's scale.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::desktop {

inline constexpr std::string_view KAMERA_LABEL = "kamera";
inline constexpr std::string_view KAMERA_ENTRY_URL = "lumbrio://app/index.html#kamera";
// To the kamera window: it was minimised. To the main window: it is gone.
inline constexpr std::string_view SHRINK_EVENT = "kamera-kucult";
inline constexpr std::string_view CLOSED_EVENT = "kamera-kapandi";
inline constexpr std::chrono::milliseconds SHRINK_DELAY{250};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Outer position and inner size, physical.
struct Geometry {
  bool valid = false;
  Point position;
  Size size;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

// A monitor's work area (physical) and its scale factor.
struct WorkArea {
  Point position;
  Size size;
  double scale = 1;
};

inline constexpr Size CALL_VIDEO_SIZE{900, 620};
inline constexpr Size CALL_VOICE_SIZE{420, 620};
inline constexpr Size CALL_MIN_SIZE{360, 440};
inline constexpr Size COMPACT_MIN_SIZE{200, 72};
inline constexpr Size COMPACT_MAX_SIZE{900, 700};
inline constexpr Size CAMERA_MIN_SIZE{120, 80};
inline constexpr Size CAMERA_MAX_SIZE{900, 700};
// The least size of a window leaving the compact box with nothing saved.
inline constexpr Size UNCOMPACT_MIN_SIZE{420, 560};
inline constexpr std::int32_t CORNER_MARGIN = 20;

// "Lumbrio · görüşme", or its English form.
std::string_view call_window_title();

// A page's number as whole pixels: limited to [lo, hi] first (NaN reads as
// lo), so the cast never leaves the range.
std::int32_t page_pixels(double value, std::int32_t lo, std::int32_t hi);
// A page's position, within the signed 32-bit range.
Point page_point(double x, double y);
// The compact box's inner size; the camera window's.
Size compact_size(double w, double h);
Size camera_size(double w, double h);
// The size a window leaving the compact box takes when nothing was saved.
Size uncompact_size(double w, double h);

// Where the compact box of logical size `size` sits: the work area's
// bottom-right corner, CORNER_MARGIN logical pixels from both edges.
Point corner_position(const WorkArea& area, Size size);

enum class Unit { logical, physical };

// The kamera window as its window thread sees it. Reads that the window
// system cannot answer are empty.
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual void show() = 0;
  virtual void restore() = 0;  // from minimised
  virtual void focus() = 0;
  virtual void set_on_top(bool on) = 0;
  virtual void set_decorated(bool on) = 0;
  virtual void set_min_size(Size logical) = 0;
  virtual void resize(Size size, Unit unit) = 0;
  virtual void move_to(Point position, Unit unit) = 0;
  virtual void center() = 0;
  virtual std::optional<bool> minimized() = 0;
  virtual std::optional<Point> outer_position() = 0;  // physical
  virtual std::optional<Size> inner_size() = 0;       // physical
  virtual std::optional<WorkArea> monitor() = 0;
};

// What a window is made with.
struct WindowSpec {
  Size size;      // logical, inner
  Size min_size;  // logical
  bool on_top = false;
  std::optional<Point> position;  // logical; none: the window system's choice
};

WindowSpec call_window_spec(bool video, bool ringing);
WindowSpec camera_window_spec(Point position, Size size);

// The steps of the commands on a window that exists.
void reopen_call_window(WindowOps& window, bool ringing);
void reopen_camera_window(WindowOps& window, Point position, Size size);
void focus_window(WindowOps& window);

enum class WindowEvent { resized, moved, destroyed };
// What an event asks of the shell besides the state: none, "kamera-kucult"
// after SHRINK_DELAY, or "kamera-kapandi" now.
enum class EventFollow { none, shrink_later, closed };

// The process-wide state of the call window (no other window uses it).
class CallWindowState {
 public:
  // The window was just made: its first geometry is the last one.
  void created(WindowOps& window);
  // `size`: compact_size of the page's numbers.
  void enter_compact(WindowOps& window, Size size);
  // `size`: uncompact_size of the page's numbers.
  void leave_compact(WindowOps& window, Size size, bool top);
  EventFollow on_event(WindowOps& window, WindowEvent event);

  bool compact() const noexcept { return compact_.load(); }
  Geometry last() const;
  Geometry saved() const;

 private:
  void record(WindowOps& window);
  static std::optional<Geometry> read(WindowOps& window);

  std::atomic<bool> compact_{false};
  mutable std::mutex last_mutex_;
  Geometry last_;
  mutable std::mutex saved_mutex_;
  Geometry saved_;
};

}  // namespace lumbrio::desktop
