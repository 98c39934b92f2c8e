// The user's privacy rules: who may message, call, add to groups, and see
// the photo, about text and online status. Deny beats allow; "nobody" and
// "contacts" narrow the rest; any other `who` admits everyone.
#pragma once

#include "apps/desktop/store/contact.h"
#include "apps/desktop/store/privacy.h"

#include <optional>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

// The rule of a category: "messages", "calls", "photo", "about" and
// "presence" name theirs; any other text takes the "groups" rule.
const store::PrivacyRule& rule_for(const store::Privacy& privacy, std::string_view category);

// A contact: a one-to-one record the user has written to and not blocked.
bool is_contact(const std::optional<store::Contact>& record);

// The decision of one rule for `user`; `contact` is read only for "contacts".
bool rule_allows(const store::PrivacyRule& rule, std::string_view user, bool contact);

// Blocking; never fails: an unreadable contact is no contact, unreadable
// settings are the restrictive ones.
bool privacy_allows(Client& client, std::string_view category, std::string_view user);

}  // namespace lumbrio::client::people
