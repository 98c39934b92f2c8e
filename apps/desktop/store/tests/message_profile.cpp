// Message test helpers.
#include "apps/desktop/store/tests/message_profile.h"

#include "apps/desktop/store/messages.h"

namespace lumbrio::store::testing {

// Builds plain messages and moves them in and out of a temporary store for the message tests.
// Results are flattened into id lists, so a test compares hits and errors in the same way, while
// the raw helpers go past sealing to the data column itself.
ChatMessage text_message(std::string id, std::string conv, std::int64_t ts, std::string body,
                         std::optional<std::string> ch) {
  ChatMessage m;
  m.id = std::move(id);
  m.conv = std::move(conv);
  m.body = std::move(body);
  m.ts = ts;
  m.status = "received";
  m.ch = std::move(ch);
  return m;
}

std::vector<std::string> ids_of(const Result<std::vector<ChatMessage>>& messages) {
  if (!messages) return {"error: " + messages.error().text()};
  std::vector<std::string> ids;
  for (const auto& m : *messages) ids.push_back(m.id);
  return ids;
}

void MessageProfile::add(const ChatMessage& message) {
  auto inserted = insert_message(*store_, message);
  ASSERT_TRUE(inserted) << inserted.error().text();
  // The outer result tells of a database error, the inner bool whether a row was added; a repeated
  // id gives success with false.
  ASSERT_TRUE(*inserted) << message.id << " was already stored";
}

std::vector<std::uint8_t> MessageProfile::raw_data(std::string_view id) {
  auto data = sqlite::select_blob(store_->lock().conn(), "SELECT data FROM messages WHERE id = ?", id);
  // EXPECT, not ASSERT, because a fatal assertion cannot return from a function with a value; a
  // missing row gives an empty vector.
  EXPECT_TRUE(data && *data) << id;
  return data && *data ? **data : std::vector<std::uint8_t>{};
}

void MessageProfile::set_raw_data(std::string_view id, const std::vector<std::uint8_t>& data) {
  ASSERT_TRUE(sqlite::run(store_->lock().conn(), "UPDATE messages SET data = ? WHERE id = ?", data, id));
}

}  // namespace lumbrio::store::testing
