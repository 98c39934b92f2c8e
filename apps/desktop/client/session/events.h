// The events an account sends to the front end, and the one way they leave:
// only the active account emits them; a background account sends "accounts"
// without payload in place of "message", "contact" and "conn", and nothing
// for the others.
#pragma once

#include <optional>
#include <string_view>

namespace lumbrio::client {

class Client;

namespace events {
inline constexpr std::string_view ACCOUNTS = "accounts";
inline constexpr std::string_view ACCOUNT_RING = "account-ring";
inline constexpr std::string_view CALL = "call";
inline constexpr std::string_view CALLS = "calls";
inline constexpr std::string_view CONN = "conn";
inline constexpr std::string_view CONTACT = "contact";
inline constexpr std::string_view CONV_CLEARED = "convcleared";
inline constexpr std::string_view ME = "me";
inline constexpr std::string_view MESSAGE = "message";
inline constexpr std::string_view MSG_REMOVED = "msgremoved";
inline constexpr std::string_view MSG_UPDATE = "msgupdate";
inline constexpr std::string_view PRESENCE = "presence";
inline constexpr std::string_view PRESENCE_OFF = "presenceoff";
inline constexpr std::string_view PROGRESS = "progress";
inline constexpr std::string_view REMINDER = "reminder";
inline constexpr std::string_view REMINDERS = "reminders";
inline constexpr std::string_view SCHEDULED = "scheduled";
inline constexpr std::string_view STATUS = "status";
inline constexpr std::string_view STORIES = "stories";
inline constexpr std::string_view TYPING = "typing";
}  // namespace events

// `payload` is JSON text; none for an event without one.
void emit_account_event(const Client& client, std::string_view event, std::optional<std::string_view> payload);

}  // namespace lumbrio::client
