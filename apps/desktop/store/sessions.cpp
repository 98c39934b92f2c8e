// Session rows: the tag hides which device a row belongs to, the sealed peer
// column gives the identity key back.
#include "apps/desktop/store/sessions.h"

#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"

#include <boost/locale/utf.hpp>

namespace lumbrio::store {
namespace {

// Stores and loads one session blob per device, with the identity key sealed in the row and a
// keyed tag of that key beside it. Saving computes the tag first, because the sealed key is bound
// to it; loading opens each key with the tag of its own row, so a sealed key moved to another row
// fails. Loading takes two passes: rows are copied out under the store's lock, then decrypted once
// the lock is released.
struct RawRow {
  std::string tag;
  std::vector<std::uint8_t> peer;
  std::string blob;
};

bool is_utf8(std::string_view text) {
  using traits = boost::locale::utf::utf_traits<char>;
  for (auto it = text.begin(); it != text.end();) {
    const auto c = traits::decode(it, text.end());
    if (c == boost::locale::utf::illegal || c == boost::locale::utf::incomplete) return false;
  }
  return true;
}

}  // namespace

Result<void> save_sessions(Store& store, std::string_view identity_key, std::string_view blob) {
  const std::string tag = record_tag(store.tag_key(), names::session_tag(identity_key));
  const auto peer = seal_record(store.data_key(), names::session_peer_data(tag), as_bytes(identity_key), store.random());
  // Taken after the tag and the sealed key are made, so the lock covers only the write.
  auto locked = store.lock();
  return sqlite::run(locked.conn(), "INSERT OR REPLACE INTO sessions (tag, peer, blob) VALUES (?, ?, ?)", tag, peer,
                     blob);
}

Result<std::vector<SessionRow>> load_sessions(Store& store) {
  std::vector<RawRow> raw;
  {
    auto locked = store.lock();
    auto stmt = sqlite::Statement::prepare(locked.conn(), "SELECT tag, peer, blob FROM sessions");
    if (!stmt) return stmt.error();
    auto read = stmt->each_row([&](const sqlite::Statement& row) -> Result<void> {
      auto tag = row.column_text(0);
      if (!tag) return tag.error();
      auto peer = row.column_blob(1);
      if (!peer) return peer.error();
      auto blob = row.column_text(2);
      if (!blob) return blob.error();
      // Owned copies, because SQLite may reuse a column's memory once the statement steps on.
      raw.push_back({std::string(*tag), {peer->begin(), peer->end()}, std::string(*blob)});
      return {};
    });
    if (!read) return read.error();
  }

  std::vector<SessionRow> rows;
  rows.reserve(raw.size());
  for (auto& row : raw) {
    auto key = open_record(store.data_key(), names::session_peer_data(row.tag), row.peer);
    if (!key) return key.error();
    const std::string_view text = key->view();
    if (!is_utf8(text)) return fail("oturum anahtarı geçerli UTF-8 değil");
    // The key text is a view into the decrypted buffer, which ends with this iteration, so it is
    // copied here.
    rows.push_back({std::string(text), std::move(row.blob)});
  }
  return rows;
}

}  // namespace lumbrio::store
