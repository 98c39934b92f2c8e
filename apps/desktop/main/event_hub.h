// Where every account's events arrive: handed to the pages once the command
// bridge attaches them, dropped until then.
#pragma once

#include "apps/desktop/client/session/event_sink.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace lumbrio::desktop {

class EventHub final : public client::EventSink {
 public:
  using Deliver = std::function<void(std::string_view event, std::optional<std::string_view> payload)>;

  void emit(std::string_view event, std::optional<std::string_view> payload) override;
  // Replaces the receiver; an empty one drops events again (before the pages go).
  void attach(Deliver deliver);

 private:
  std::mutex lock_;
  Deliver deliver_;
};

}  // namespace lumbrio::desktop
