// Where every sealed value and tag of the store is bound: the associated data
// of each sealed column and the names fed to record_tag. Kept in one table so
// that a value copied to another row, key or id no longer opens.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace lumbrio::store::names {

// Associated data of sealed columns.
inline std::string kv_data(std::string_view key) { return fmt::format("kv:{}", key); }
inline std::string contact_data(std::string_view tag) { return fmt::format("contact:{}", tag); }
inline std::string message_data(std::string_view message_id) { return fmt::format("msg:{}", message_id); }
inline std::string outbox_data(std::string_view outbox_id) { return fmt::format("out:{}", outbox_id); }
inline std::string session_peer_data(std::string_view tag) { return fmt::format("sess:{}", tag); }

// Names that record_tag turns into tags.
inline std::string contact_tag(std::string_view conv) { return fmt::format("c:{}", conv); }
inline std::string message_conv_tag(std::string_view conv) { return fmt::format("m:{}", conv); }
inline std::string message_channel_tag(std::string_view conv, std::string_view channel) {
  return fmt::format("c:{}:{}", conv, channel);
}
inline std::string session_tag(std::string_view identity_key) { return fmt::format("s:{}", identity_key); }
inline std::string avatar_file_tag(std::string_view user_id) { return fmt::format("f:{}", user_id); }

}  // namespace lumbrio::store::names
