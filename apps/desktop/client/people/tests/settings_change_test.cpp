// Which privacy changes of a settings write reach what contacts were sent.
#include "apps/desktop/client/people/settings_change.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumbrio::client::people {
namespace {

// Each case changes one rule in a copy of the same settings. `seen` covers presence, photo and
// about; `presence` is set for the presence rule alone, so that case sets both. Rules for messages
// and calls set neither.
TEST(SettingsChange, PresencePhotoAndAboutRulesAreWhatContactsSee) {
  const struct {
    const char* what;
    std::function<void(store::Privacy&)> change;
    bool presence;
    bool seen;
  } cases[] = {
      {"nothing", [](store::Privacy&) {}, false, false},
      {"presence", [](store::Privacy& p) { p.presence.who = "nobody"; }, true, true},
      {"photo", [](store::Privacy& p) { p.photo.deny = {"u-a"}; }, false, true},
      {"about", [](store::Privacy& p) { p.about.allow = {"u-a"}; }, false, true},
      {"messages", [](store::Privacy& p) { p.messages.who = "nobody"; }, false, false},
      {"calls", [](store::Privacy& p) { p.calls.who = "nobody"; }, false, false},
  };
  store::Settings before = store::Settings::defaults();
  // Two entries are needed for the reordering check at the end.
  before.privacy.photo.allow = {"u-a", "u-b"};
  for (const auto& c : cases) {
    store::Settings after = before;
    c.change(after.privacy);
    const auto changed = privacy_changed(before, after);
    EXPECT_EQ(changed.presence, c.presence) << c.what;
    EXPECT_EQ(changed.seen, c.seen) << c.what;
  }
  store::Settings reordered = before;
  // The lists are compared in order, so a writer that shuffles the same ids still triggers a
  // change.
  reordered.privacy.photo.allow = {"u-b", "u-a"};
  EXPECT_TRUE(privacy_changed(before, reordered).seen) << "a reordered list counts as a change";
}

}  // namespace
}  // namespace lumbrio::client::people
