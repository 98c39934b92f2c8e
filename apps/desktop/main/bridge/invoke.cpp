// The one-shot rule of answers.
#include "apps/desktop/main/bridge/invoke.h"

#include <stdexcept>

namespace lumbrio::bridge {

void Resolver::answer(Answer answer) {
  if (!deliver_) throw std::logic_error("a command was answered twice");
  // Emptied before the delivery runs, so a callback that answers again, or throws, finds the call
  // used up; a moved-from std::function need not be empty by itself.
  Deliver deliver = std::move(deliver_);
  deliver_ = nullptr;
  deliver(std::move(answer));
}

std::optional<std::string_view> Invoke::header(std::string_view wanted) const noexcept {
  for (const auto& [key, value] : headers)
    if (key == wanted) return std::string_view(value);
  return std::nullopt;
}

}  // namespace lumbrio::bridge
