// A temporary profile with helpers for message tests: storing plain messages,
// naming lists by their ids, and reaching a row's raw columns.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "tests/support/temp_profile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store::testing {

// A received text message with nothing else set.
ChatMessage text_message(std::string id, std::string conv, std::int64_t ts, std::string body = "",
                         std::optional<std::string> ch = std::nullopt);

// The ids in order, or "error: " and the error's text.
std::vector<std::string> ids_of(const Result<std::vector<ChatMessage>>& messages);

class MessageProfile : public TempProfile {
 protected:
  void SetUp() override { open(); }

  // Stores the message; fails the test unless it was new.
  void add(const ChatMessage& message);
  void add(std::string id, std::string conv, std::int64_t ts, std::optional<std::string> ch = std::nullopt) {
    add(text_message(std::move(id), std::move(conv), ts, "", std::move(ch)));
  }

  std::vector<std::uint8_t> raw_data(std::string_view id);
  void set_raw_data(std::string_view id, const std::vector<std::uint8_t>& data);
};

}  // namespace lumbrio::store::testing
