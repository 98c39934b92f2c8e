// The page socket's frames as the test host reads them, and the label a
// socket's address gives its page.
#include "tests/headless/command_frames.h"
#include "tests/headless/http_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::headless {
namespace {

// Each row is one frame, whether it must be read, and the rule it stands for, which is printed
// when the row fails. The refused rows lack a needed part or mix in one from the other kind: an
// event without "to" or payload, an event with "cmd" or "raw", and a frame that is neither command
// nor event.
TEST(PageFrames, AnEventForTheOtherPageIsAFrameOfItsOwn) {
  struct Case {
    const char* frame;
    bool read;
    const char* proves;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"call":1,"cmd":"app_state"})", true, "a command"},
           {R"({"call":2,"emit":"kamera-pencere","to":"main","payload":{"t":"hazir"}})", true, "an event"},
           {R"({"call":3,"emit":"kamera-pencere","payload":{"t":"hazir"}})", false, "an event names its pages"},
           {R"({"call":4,"emit":"kamera-pencere","to":"main"})", false, "an event carries a payload"},
           {R"({"call":5,"emit":"x","to":"main","payload":{},"cmd":"app_state"})", false, "not both at once"},
           {R"({"call":6,"emit":"x","to":"main","payload":{},"raw":3})", false, "an event has no raw body"},
           {R"({"call":7})", false, "neither"},
       }) {
    const auto frame = read_command_frame(c.frame);
    EXPECT_EQ(frame.has_value(), c.read) << c.proves;
  }
  const auto event = read_command_frame(R"({"call":2,"emit":"kamera-ana","to":"kamera","payload":{"t":"ice","c":{"a":1}}})");
  // Both checks come before the dereferences below: the frame was read, and it is an event.
  ASSERT_TRUE(event && event->emit);
  EXPECT_EQ(event->emit->to, "kamera");
  EXPECT_EQ(event->emit->name, "kamera-ana");
  // The payload comes through as JSON text with its nested object intact, not as parsed values.
  EXPECT_EQ(event->emit->payload, R"({"t":"ice","c":{"a":1}})");
}

// Without a query the page is "main", but an unknown label or an extra parameter gives no label at
// all instead of falling back to it.
TEST(PageFrames, TheSocketsAddressNamesThePage) {
  EXPECT_EQ(page_label_of("/_bridge"), "main");
  EXPECT_EQ(page_label_of("/_bridge?page=main"), "main");
  EXPECT_EQ(page_label_of("/_bridge?page=kamera"), "kamera");
  EXPECT_EQ(page_label_of("/_bridge?page=other"), std::nullopt);
  EXPECT_EQ(page_label_of("/_bridge?page=kamera&x=1"), std::nullopt);
}

}  // namespace
}  // namespace lumbrio::headless
