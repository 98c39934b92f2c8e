// Small shared services of an account: its identity, a conversation's record
// whether stored or not, the name a conversation is shown under, and the clock.
#pragma once

#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {

class Client;

inline constexpr std::string_view NOT_REGISTERED_TEXT = "kayıt yok";

// A copy of the identity; none before registration.
std::optional<Me> current_me(const Client& client);

// The stored record, or a fresh one for the id when none is stored (nothing is
// written). An unreadable record is an error, never replaced by a default.
// Blocking: tasks call it through the blocking pool.
Result<store::Contact> contact_or_default(Client& client, std::string_view id);

// Nickname, else name, else "@username", else the id.
std::string display_name(const store::Contact& contact);

// Unix milliseconds from the account's clock; 0 for a time before 1970.
std::int64_t now_ms(const Client& client);

}  // namespace lumbrio::client
