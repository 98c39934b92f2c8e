// Announces a stored change of a conversation's record with its contact view.
#pragma once

#include "apps/desktop/store/contact.h"

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

// "contact" with the view for the active account, "accounts" for another.
void emit_contact(Client& client, const store::Contact& contact);

}  // namespace lumbrio::client::people
