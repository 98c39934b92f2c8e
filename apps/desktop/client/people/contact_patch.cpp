// The record is read, changed and saved in one trip to the blocking pool
// under the contact lock; "contact" goes out after the lock is released.
#include "apps/desktop/client/people/contact_patch.h"

#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/people/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "base/text.h"
#include "proto/group_access.h"

#include <algorithm>

namespace lumbrio::client::people {
namespace {

namespace asio = boost::asio;
namespace json = proto::json;

// Counted from the field table, so the length check and its error text follow when a field is
// added.
constexpr std::size_t PATCH_VALUES = std::tuple_size_v<decltype(json::Record<ContactPatch>::fields)>;

// Applies the fields in their table order, so archiving after pinning unpins.
Result<BlockChange> apply(store::Contact& c, const ContactPatch& patch, std::int64_t now) {
  // The pin is stored as its time, with 0 for not pinned; pinning again moves the time to now.
  if (patch.pinned) c.pinned_at = *patch.pinned ? now : 0;
  if (patch.archived) {
    c.archived = *patch.archived;
    // A patch with both pinned and archived true ends with 0 here, while archived false leaves the
    // pin just set.
    if (c.archived) c.pinned_at = 0;
  }
  if (patch.muted_until) c.muted_until = std::max<std::int64_t>(*patch.muted_until, 0);
  BlockChange block = BlockChange::none;
  if (patch.blocked) {
    // Refused even when the patch says false. Earlier fields are already changed in the record by
    // now, but the caller returns before saving, so none of them is kept.
    if (proto::is_group_id(c.user_id)) return fail(texts::GROUP_NOT_BLOCKABLE);
    // Compared before the flag is overwritten: blocking someone already blocked reports none, so
    // the caller sees only real changes.
    if (*patch.blocked != c.blocked) block = *patch.blocked ? BlockChange::blocked : BlockChange::unblocked;
    c.blocked = *patch.blocked;
  }
  if (patch.marked_unread) c.marked_unread = *patch.marked_unread;
  if (patch.nickname) {
    // Trimmed before it is cut, so leading spaces do not use up the 64 characters. A nickname of
    // spaces alone becomes empty and is removed, and the view falls back to the profile name.
    std::string nickname(cut_chars(trim(*patch.nickname), NICKNAME_MAX_CHARS));
    c.nickname = nickname.empty() ? std::nullopt : std::optional(std::move(nickname));
  }
  return block;
}

}  // namespace

Result<ContactPatch> read_contact_patch(std::string_view text) {
  auto doc = json::Document::parse(text, json::Nesting::left_to_reader);
  if (!doc) return doc.error();
  const json::ValueRef root = doc->root();
  // Checked before the fields are read, so an array of five fails with "invalid length 5, expected
  // struct ContactPatch with 6 elements". An object goes straight to the reader, which accepts
  // absent keys.
  if (root.kind() == json::Kind::Array && root.size() != PATCH_VALUES)
    return Error("invalid length " + std::to_string(root.size()) + ", expected struct ContactPatch with " +
                 std::to_string(PATCH_VALUES) + " elements");
  return json::read_value<ContactPatch>(root, json::Path::Text, text);
}

asio::awaitable<Result<PatchedContact>> set_contact(Client& client, std::string conv, ContactPatch patch) {
  // Taken before waiting for the lock, so a pin carries the time of the request.
  const std::int64_t now = now_ms(client);
  auto locked = co_await client.contact_lock.lock();
  // The lambda may capture by reference because the coroutine waits here, keeping conv, patch and
  // now alive until the work is done.
  auto patched = co_await net::run_blocking(client.blocking, [&]() -> Result<PatchedContact> {
    auto record = contact_or_default(client, conv);
    if (!record) return record.error();
    auto block = apply(*record, patch, now);
    if (!block) return block.error();
    if (auto saved = store::save_contact(*client.store, *record); !saved) return saved.error();
    return PatchedContact{std::move(*record), *block};
  });
  locked.release();
  if (patched) emit_contact(client, patched->contact);
  co_return patched;
}

asio::awaitable<Result<void>> set_verified(Client& client, std::string conv, bool verified) {
  auto locked = co_await client.contact_lock.lock();
  auto changed = co_await net::run_blocking(client.blocking, [&]() -> Result<store::Contact> {
    auto record = store::load_contact(*client.store, conv);
    if (!record) return record.error();
    // Unlike set_contact, this does not create a record.
    if (!*record) return fail(texts::NO_CONTACT);
    store::Contact& c = **record;
    c.verified = verified;
    // Taking the verification back leaves the changed-keys mark as it stands.
    if (verified) c.keys_changed = false;
    if (auto saved = store::save_contact(*client.store, c); !saved) return saved.error();
    return std::move(c);
  });
  locked.release();
  if (!changed) co_return changed.error();
  emit_contact(client, *changed);
  co_return Result<void>();
}

}  // namespace lumbrio::client::people
