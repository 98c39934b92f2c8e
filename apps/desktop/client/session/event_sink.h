// Where an account's events go: the desktop framework's handle to the web
// views stands behind this, tests record what arrives.
#pragma once

#include <optional>
#include <string_view>

namespace lumbrio::client {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload` is JSON text; none for an event without one.
  virtual void emit(std::string_view event, std::optional<std::string_view> payload) = 0;
};

}  // namespace lumbrio::client
