// Contact rows: the tag is computed and the record sealed before the lock is
// taken; load_contacts copies the raw rows under it and opens them afterwards.
#include "apps/desktop/store/contacts.h"

#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"
#include "apps/desktop/store/typed_record.h"

namespace lumbrio::store {
namespace {

// Saving and loading both derive the row's key here, so the same id leads to the same row.
std::string contact_row_tag(const Store& store, std::string_view id) {
  return record_tag(store.tag_key(), names::contact_tag(id));
}

// Owns its bytes, so a row outlives the statement and the lock it was read under.
struct RawRow {
  std::string tag;
  std::vector<std::uint8_t> data;
};

}  // namespace

Result<void> save_contact(Store& store, const Contact& contact) {
  const std::string tag = contact_row_tag(store, contact.user_id);
  // The associated data is built from the row's own tag, which ties the sealed value to its row:
  // opening it under another tag fails. open_contact_row builds it the same way, and the two must
  // stay in step.
  auto sealed = seal_json_record(store.data_key(), names::contact_data(tag), contact, store.random());
  if (!sealed) return sealed.error();
  auto locked = store.lock();
  return sqlite::run(locked.conn(), "INSERT OR REPLACE INTO contacts (tag, data) VALUES (?, ?)", tag, *sealed);
}

Result<std::optional<Contact>> load_contact(Store& store, std::string_view id) {
  const std::string tag = contact_row_tag(store, id);
  // The lock is a temporary that ends with this statement, so the record is opened without holding
  // it.
  auto sealed = sqlite::select_blob(store.lock().conn(), "SELECT data FROM contacts WHERE tag = ?", tag);
  if (!sealed) return sealed.error();
  // No row is a success with an empty optional; a row that does not open is an error.
  if (!*sealed) return std::optional<Contact>();
  auto contact = open_contact_row(store, tag, **sealed);
  if (!contact) return contact.error();
  return std::optional<Contact>(std::move(*contact));
}

// A failure of the query or of reading a column fails the whole load, while a record that does not
// open only costs its own row.
Result<LoadedContacts> load_contacts(Store& store) {
  std::vector<RawRow> raw;
  {
    auto locked = store.lock();
    auto stmt = sqlite::Statement::prepare(locked.conn(), "SELECT tag, data FROM contacts");
    if (!stmt) return stmt.error();
    auto read = stmt->each_row([&](const sqlite::Statement& row) -> Result<void> {
      auto tag = row.column_text(0);
      if (!tag) return tag.error();
      auto data = row.column_blob(1);
      if (!data) return data.error();
      // Copied because SQLite's column memory is valid only until the next step of the statement.
      raw.push_back({std::string(*tag), {data->begin(), data->end()}});
      return {};
    });
    if (!read) return read.error();
  }

  LoadedContacts loaded;
  loaded.contacts.reserve(raw.size());
  for (auto& row : raw) {
    auto contact = open_contact_row(store, row.tag, row.data);
    if (contact) {
      loaded.contacts.push_back(std::move(*contact));
    } else {
      // The error itself is dropped; the tag is what remains to identify the row, as its id is
      // inside the sealed record.
      loaded.unreadable_tags.push_back(std::move(row.tag));
    }
  }
  return loaded;
}

Result<Contact> open_contact_record(const Store& store, std::string_view associated_data,
                                    std::span<const std::uint8_t> sealed) {
  return open_json_record<Contact>(store.data_key(), associated_data, sealed);
}

Result<Contact> open_contact_row(const Store& store, std::string_view tag, std::span<const std::uint8_t> data) {
  return open_contact_record(store, names::contact_data(tag), data);
}

}  // namespace lumbrio::store
