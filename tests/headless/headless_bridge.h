// Where the test host's page sockets meet the command bridge: a page is
// attached while its socket is open, and each command frame becomes one
// invoke answered to that page.
#pragma once

#include "apps/desktop/main/bridge/dispatcher.h"
#include "apps/desktop/main/bridge/event_hub.h"
#include "base/secret_bytes.h"
#include "tests/headless/command_frames.h"

#include <memory>
#include <optional>
#include <string_view>

namespace lumbrio::headless {

// Every page of the test host is the main window.
inline constexpr std::string_view PAGE_LABEL = "main";

class HeadlessBridge {
 public:
  HeadlessBridge(bridge::Dispatcher& dispatcher, bridge::EventHub& hub) : dispatcher_(dispatcher), hub_(hub) {}

  std::shared_ptr<bridge::PageLink> attach(std::shared_ptr<bridge::Page> page);
  void detach(const std::shared_ptr<bridge::PageLink>& link);
  // `body`: the binary frame of a raw frame.
  void invoke(bridge::PageLink& link, CommandFrame frame, std::optional<SecretBytes> body);

 private:
  bridge::Dispatcher& dispatcher_;
  bridge::EventHub& hub_;
};

}  // namespace lumbrio::headless
