// The contacts table: one sealed Contact per conversation, found by a keyed
// tag of the conversation id so the file shows no one's id. Rows are replaced,
// never removed.
#pragma once

#include "apps/desktop/store/contact.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

// Inserts or replaces the record of contact.user_id.
Result<void> save_contact(Store& store, const Contact& contact);

// Absent when the conversation has no record.
Result<std::optional<Contact>> load_contact(Store& store, std::string_view id);

// The records that opened, in the table's scan order, and the tags of the rows
// that did not: one damaged row must not hide every other conversation.
struct LoadedContacts {
  std::vector<Contact> contacts;
  std::vector<std::string> unreadable_tags;
};
Result<LoadedContacts> load_contacts(Store& store);

// Opens a sealed value and reads it as a Contact.
Result<Contact> open_contact_record(const Store& store, std::string_view associated_data,
                                    std::span<const std::uint8_t> sealed);

// Opens one fetched (tag, data) row under its own tag.
Result<Contact> open_contact_row(const Store& store, std::string_view tag, std::span<const std::uint8_t> data);

}  // namespace lumbrio::store
