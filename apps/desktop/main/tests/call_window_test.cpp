// The call window's rules over a window that records what it is asked and
// answers its reads from the test: the clamps of a page's numbers, the
// corner placement, and the compact box with the geometry it returns to.
#include "apps/desktop/main/call_window.h"

#include "base/ui_text.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lumbrio::desktop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The two text overloads fix the form in which sizes and points appear in the recorded operations:
// Size{360, 225} becomes "360x225" and Point{1540, 795} becomes "1540,795". The expected lists in
// the tests are written in that form.
std::string text(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
std::string text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Commands are appended to ops in call order, while reads are answered from the optional fields
// and leave no trace. An empty optional plays a window system that cannot tell the answer.
class FakeWindow final : public WindowOps {
 public:
  void show() override { ops.push_back("show"); }
  // Clearing the flag matters to later reads: a second reopen of the same window then sees it as
  // not minimised and asks for no restore.
  void restore() override {
    ops.push_back("restore");
    is_minimized = false;
  }
  void focus() override { ops.push_back("focus"); }
  void set_on_top(bool on) override { ops.push_back(on ? "top on" : "top off"); }
  void set_decorated(bool on) override { ops.push_back(on ? "decorated" : "undecorated"); }
  void set_min_size(Size s) override { ops.push_back("min " + text(s)); }
  // Only a physical size reaches the field that inner_size() answers from. A logical one is
  // recorded and nothing more, so after the box asks for "size 360x225" the fake still reports its
  // former size.
  void resize(Size s, Unit unit) override {
    ops.push_back((unit == Unit::logical ? "size " : "physical size ") + text(s));
    if (unit == Unit::physical) size = s;
  }
  void move_to(Point p, Unit unit) override {
    ops.push_back((unit == Unit::logical ? "move " : "physical move ") + text(p));
    if (unit == Unit::physical) position = p;
  }
  void center() override { ops.push_back("center"); }
  std::optional<bool> minimized() override { return is_minimized; }
  std::optional<Point> outer_position() override { return position; }
  std::optional<Size> inner_size() override { return size; }
  std::optional<WorkArea> monitor() override { return area; }

  // Hands over the operations so far and leaves the list empty, so the next check sees only what
  // was asked after this one.
  std::vector<std::string> take() { return std::exchange(ops, {}); }

  std::vector<std::string> ops;
  std::optional<bool> is_minimized = false;
  std::optional<Point> position = Point{100, 50};
  std::optional<Size> size = Size{900, 620};
  // At scale 1 this area puts a 360x225 box at 1920 - 20 - 360 = 1540 and 1040 - 20 - 225 = 795,
  // the numbers the step tests expect.
  std::optional<WorkArea> area = WorkArea{{0, 0}, {1920, 1040}, 1};
};

TEST(CallWindow, PageNumbersAreClampedBeforeTheyBecomePixels) {
  // The trailing underscore keeps the name apart from the NAN macro of <cmath>.
  constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double w, h;
    // The same pair of numbers goes through three functions that share the largest result,
    // 900x700, and differ in the least: 200x72 for the compact box, 120x80 for the camera and
    // 420x560 on leaving the box. So 640x480 passes the first two unchanged, while leaving raises
    // its height to 560.
    Size compact, camera, uncompact;
    const char* proves;
  };
  for (const auto& c : std::vector<Case>{
           {360, 225, {360, 225}, {360, 225}, {420, 560}, "sizes in range pass (leaving takes at least 420 x 560)"},
           {1e308, 1e308, {900, 700}, {900, 700}, {900, 700}, "a page's huge numbers stop at the largest box"},
           {-1e308, -5, {200, 72}, {120, 80}, {420, 560}, "negative numbers stop at the least box"},
           {NAN_, 300.9, {200, 300}, {120, 300}, {420, 560}, "NaN reads as the least, fractions are cut"},
           {640, 480, {640, 480}, {640, 480}, {640, 560}, "leaving keeps a width above 420"},
       }) {
    EXPECT_EQ(compact_size(c.w, c.h), c.compact) << c.proves;
    EXPECT_EQ(camera_size(c.w, c.h), c.camera) << c.proves;
    EXPECT_EQ(uncompact_size(c.w, c.h), c.uncompact) << c.proves;
  }
  // A point has no window-sized bounds, so it stops at the ends of the 32-bit range. The lowest
  // value is written as a subtraction because 2'147'483'648 does not itself fit a 32-bit int.
  EXPECT_EQ(page_point(1e308, -1e308), (Point{2'147'483'647, -2'147'483'647 - 1}));
  // Fractions are cut toward zero on both sides of it: -20.7 gives -20, where rounding down would
  // give -21.
  EXPECT_EQ(page_point(-20.7, 30.2), (Point{-20, 30}));
}

TEST(CallWindow, TheCompactBoxSitsInTheWorkAreasCornerScaledAndWithinRange) {
  struct Case {
    WorkArea area;
    // The size is given before scaling and the expected point after it. In the second row the
    // scale 1.5 turns 340x84 into 510x126 and the 20 px margin into 30, so the box lands at
    // 3940,1244.
    Size size;
    Point at;
    const char* proves;
  };
  for (const auto& c : std::vector<Case>{
           {{{0, 0}, {1920, 1040}, 1}, {360, 225}, {1540, 795}, "20 px from the right and the bottom"},
           {{{1920, 0}, {2560, 1400}, 1.5}, {340, 84}, {1920 + 2560 - 30 - 510, 1400 - 30 - 126}, "the second monitor, scaled"},
           {{{-1280, -100}, {1280, 1024}, 1.25}, {201, 73}, {-1280 + 1280 - 25 - 251, -100 + 1024 - 25 - 91}, "products cut toward zero"},
           {{{2'147'483'000, 0}, {4'000'000'000u, 100}, 1}, {200, 72}, {2'147'483'647, 100 - 20 - 72}, "no wrap past the 32-bit range"},
       }) {
    // In the third row 201 * 1.25 = 251.25 counts as 251 and 73 * 1.25 = 91.25 as 91. In the last
    // row the right edge lies beyond what an int can hold, so x stops at the highest value while y
    // is still 100 - 20 - 72 = 8.
    EXPECT_EQ(corner_position(c.area, c.size), c.at) << c.proves;
  }
}

TEST(CallWindow, TitleAndSizesFollowTheCallAndTheLanguage) {
  EXPECT_EQ(call_window_title(), "Lumbrio · görüşme");
  set_english_ui(true);
  EXPECT_EQ(call_window_title(), "Lumbrio · call");
  // The language switch lasts beyond the call that sets it, so it is put back before anything else
  // runs with it.
  set_english_ui(false);
  const WindowSpec video = call_window_spec(true, true);
  EXPECT_EQ(video.size, (Size{900, 620}));
  EXPECT_EQ(video.min_size, (Size{360, 440}));
  EXPECT_TRUE(video.on_top);
  EXPECT_FALSE(video.position);
  // Both arguments change together between the two specs; the width falls from 900 to 420, and the
  // height stays 620.
  const WindowSpec voice = call_window_spec(false, false);
  EXPECT_EQ(voice.size, (Size{420, 620}));
  EXPECT_FALSE(voice.on_top);
  // The page's 2000x10 is clamped to 900x80 before the spec is built, and the negative y of the
  // position passes through as given.
  const WindowSpec camera = camera_window_spec({10, -4}, camera_size(2000, 10));
  EXPECT_EQ(camera.size, (Size{900, 80}));
  EXPECT_EQ(camera.min_size, (Size{120, 80}));
  EXPECT_EQ(camera.position, (Point{10, -4}));
}

// Restore is asked for only while the window reads as minimised, whereas the on-top state is set
// on each reopening. The camera window differs: it gets its size and place before it is shown, and
// no focus.
TEST(CallWindow, ReopeningShowsRestoresAndFocusesWithoutResizing) {
  FakeWindow window;
  window.is_minimized = true;
  reopen_call_window(window, false);
  EXPECT_THAT(window.take(), ElementsAre("show", "restore", "top off", "focus"));
  reopen_call_window(window, true);
  EXPECT_THAT(window.take(), ElementsAre("show", "top on", "focus"));
  reopen_camera_window(window, {5, 6}, {300, 200});
  EXPECT_THAT(window.take(), ElementsAre("size 300x200", "move 5,6", "show"));
}

// One step of the compact box's life and what it must leave behind.
struct Step {
  enum Kind { enter, leave, minimize, move, resize, destroy } kind;
  // The exact commands the step may cause, in order; an empty list means that the window must be
  // left alone.
  std::vector<std::string> ops;
  Geometry saved;
  // Only steps that deliver an event can yield something else, since entering and leaving the box
  // return no follow-up here.
  EventFollow follow = EventFollow::none;
};

// These are the fake window's own default position and size, as created() reads them. The leading
// flag tells whether the geometry is there to be used.
constexpr Geometry AT_START{true, {100, 50}, {900, 620}};
constexpr Geometry NOTHING{};
// The start's geometry once leaving the box has used it.
constexpr Geometry USED{false, {100, 50}, {900, 620}};

// Plays the steps on one window and one state, so each step starts from what the earlier ones
// left. A failed ASSERT leaves only this function; the calling test goes on after it.
void run(const char* proves, std::vector<Step> steps) {
  FakeWindow window;
  CallWindowState state;
  state.created(window);
  ASSERT_EQ(state.last(), AT_START) << proves;
  int n = 0;
  for (const Step& step : steps) {
    ++n;
    EventFollow follow = EventFollow::none;
    switch (step.kind) {
      case Step::enter: state.enter_compact(window, {360, 225}); break;
      // The size passed here equals the saved one on purpose of the check: a return to the saved
      // geometry shows as "physical size 900x620", while using the argument would show as a plain
      // "size".
      case Step::leave: state.leave_compact(window, {900, 620}, false); break;
      // A minimised window reports a place far off the screen and an empty size, and this comes in
      // as an ordinary resize event. The state has to ask whether the window is minimised before
      // it believes the numbers.
      case Step::minimize:
        window.is_minimized = true;
        window.position = Point{-32000, -32000};
        window.size = Size{0, 0};
        follow = state.on_event(window, WindowEvent::resized);
        break;
      case Step::move:
        // The field changes before the event is sent because the event carries no numbers; the
        // state reads them from the window.
        window.position = Point{300, 200};
        follow = state.on_event(window, WindowEvent::moved);
        break;
      case Step::resize:
        window.size = Size{700, 500};
        follow = state.on_event(window, WindowEvent::resized);
        break;
      case Step::destroy: follow = state.on_event(window, WindowEvent::destroyed); break;
    }
    // Taking the operations here gives each step only its own. Nothing is taken after created(),
    // so a command issued there would fail the first step.
    EXPECT_EQ(window.take(), step.ops) << proves << ", step " << n;
    EXPECT_EQ(state.saved(), step.saved) << proves << ", step " << n;
    EXPECT_EQ(follow, step.follow) << proves << ", step " << n;
  }
}

// The least size is lowered first: the call window's own minimum is 360x440, and a box 225 high
// would not fit under it. There is no "restore", as this is the list for a window that is not
// minimised.
const std::vector<std::string> INTO_BOX = {"min 200x72", "undecorated", "show", "top on", "size 360x225",
                                           "physical move 1540,795"};

TEST(CallWindow, TheCompactBoxReturnsToTheGeometryTakenWhenItWasFirstEntered) {
  // The move in the second step puts the window at 300,200, so a second save on entering again
  // would show as a changed geometry. Leaving clears the flag but keeps the numbers, and the next
  // leave finds nothing to do.
  run("entering twice keeps the first geometry; leaving restores it once",
      {
          {Step::enter, INTO_BOX, AT_START},
          {Step::move, {}, AT_START},  // a move of the box itself is not recorded
          {Step::enter, INTO_BOX, AT_START},
          {Step::leave,
           {"decorated", "min 360x440", "top off", "physical size 900x620", "physical move 100,50", "focus"},
           USED},
          {Step::leave, {}, USED},  // not compact: nothing
      });
  // Outside the box, moves and resizes change only the last known geometry, so saved() stays empty
  // until entering copies it.
  run("a window moved and resized first goes back there",
      {
          {Step::move, {}, NOTHING},
          {Step::resize, {}, NOTHING},
          {Step::enter, INTO_BOX, Geometry{true, {300, 200}, {700, 500}}},
      });
}

TEST(CallWindow, AMinimisedWindowShrinksLaterAndSavesWhatItWasBefore) {
  // The saved geometry joins the last good position, 300,200, with the start's size 900x620, not
  // the -32000 and 0x0 of the minimised window. The event only answers shrink_later and sends no
  // command; the restore comes with the later enter.
  run("minimising asks for the box; the minimised geometry is never saved",
      {
          {Step::move, {}, NOTHING},
          {Step::minimize, {}, NOTHING, EventFollow::shrink_later},
          {Step::enter, {"min 200x72", "undecorated", "restore", "show", "top on", "size 360x225", "physical move 1540,795"},
           Geometry{true, {300, 200}, {900, 620}}},
      });
}

TEST(CallWindow, LeavingWithNothingSavedCentresAtLeastTheLeastSize) {
  FakeWindow window;
  window.position.reset();  // the window system cannot tell where it is
  window.area.reset();      // nor on which monitor
  CallWindowState state;
  state.created(window);
  // The size alone is known, and a geometry without a position is not recorded at all.
  EXPECT_EQ(state.last(), NOTHING);
  state.enter_compact(window, {340, 84});
  // With no monitor there is no corner to compute, so the box is resized but not moved.
  EXPECT_THAT(window.take(), ElementsAre("min 200x72", "undecorated", "show", "top on", "size 340x84"));
  // With nothing saved the argument is used: 300x300 is raised to 420x560, set as a logical size,
  // and the window is centred in place of a return to an old position.
  state.leave_compact(window, uncompact_size(300, 300), true);
  EXPECT_THAT(window.take(), ElementsAre("decorated", "min 360x440", "top on", "size 420x560", "center", "focus"));
}

TEST(CallWindow, DestroyingForgetsEverythingAndTellsTheMainWindowOnce) {
  run("the window closed while compact",
      {
          {Step::enter, INTO_BOX, AT_START},
          {Step::resize, {}, AT_START},  // ignored while compact
          {Step::destroy, {}, NOTHING, EventFollow::closed},
          {Step::leave, {}, NOTHING},  // compact was cleared with it
      });
  // The same event on a window that never became compact: it still answers closed and drops the
  // last known geometry, and sends no command to a window that is gone.
  FakeWindow window;
  CallWindowState state;
  state.created(window);
  EXPECT_EQ(state.on_event(window, WindowEvent::destroyed), EventFollow::closed);
  EXPECT_EQ(state.last(), NOTHING);
  EXPECT_FALSE(state.compact());
  EXPECT_THAT(window.ops, IsEmpty());
}

}  // namespace
}  // namespace lumbrio::desktop
