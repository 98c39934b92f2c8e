// A conversation's record whether stored or not, and the name it is shown under.
#pragma once

#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace lumbrio::client {

class Client;

// The stored record, or a fresh one for the id when none is stored (nothing is
// written). An unreadable record is an error, never replaced by a default.
// Blocking: tasks call it through the blocking pool.
Result<store::Contact> contact_or_default(Client& client, std::string_view id);

// Nickname, else name, else "@username", else the id.
std::string display_name(const store::Contact& contact);

}  // namespace lumbrio::client
