// One command call as a page sends it, with the one-shot way back.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "base/secret_bytes.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumbrio::bridge {

// A JSON text (as a rule an object of arguments; empty: none) or raw bytes.
struct JsonPayload {
  std::string text;
};
using Payload = std::variant<JsonPayload, SecretBytes>;

// Request headers, name to value as sent; only raw-body commands read them.
using Headers = std::vector<std::pair<std::string, std::string>>;

// Answers its call exactly once. A second answer is a programming error; the
// delivery itself decides what happens to an answer for a page that is gone.
class Resolver {
 public:
  using Deliver = std::function<void(Answer)>;

  explicit Resolver(Deliver deliver) : deliver_(std::move(deliver)) {}
  Resolver(Resolver&&) noexcept = default;
  Resolver& operator=(Resolver&&) noexcept = default;

  void answer(Answer answer);
  bool answered() const noexcept { return !deliver_; }

 private:
  Deliver deliver_;
};

struct Invoke {
  std::string name;
  Payload payload;
  Headers headers;
  std::string caller;  // the page's label: "main" or "kamera"
  Resolver resolver;

  bool raw() const noexcept { return std::holds_alternative<SecretBytes>(payload); }
  // The value of the first header named `name` (exact, lower-case), if sent.
  std::optional<std::string_view> header(std::string_view name) const noexcept;
};

}  // namespace lumbrio::bridge
