// A peer's profile: name, about text, photo and presence token, stored on
// the sender's record (a sender without one gets one here).
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/people/contact_avatar.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "base/hex.h"
#include "base/text.h"

#include <filesystem>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

// Trimming comes before cutting, so leading spaces do not use up the limit. Text that is blank
// after trimming gives none, which clears the field in the caller.
std::optional<std::string> cleaned(std::string_view text, std::size_t max_chars) {
  std::string_view kept = cut_chars(trim(text), max_chars);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

// The presence test must come first, as the rest dereferences the value. Type and size are read
// after the sanitizer has accepted the reference.
bool acceptable_photo(std::optional<proto::FileRef>& avatar) {
  return avatar && media::sanitize_file_ref(*avatar) && avatar->mime.starts_with("image/") &&
         avatar->size <= PROFILE_PHOTO_MAX_BYTES;
}

// Carries the saved record out of the blocking step, with two flags for follow-up work that the
// coroutine starts once the lock is free.
struct Stored {
  store::Contact contact;
  bool download_photo = false;
  bool token_changed = false;
};

// Blocking; under the contact lock.
Result<Stored> store_profile(Client& client, const std::string& sender, pl::Profile& p) {
  auto record = contact_or_default(client, sender);
  if (!record) return record.error();
  Stored out{std::move(*record)};
  store::Contact& c = out.contact;
  // Each profile replaces the previous one as a whole: a name, about text, token or photo that is
  // absent or unacceptable clears the stored value.
  c.name = cleaned(p.name, people::PROFILE_NAME_MAX_CHARS);
  c.about = p.about ? cleaned(*p.about, people::PROFILE_ABOUT_MAX_CHARS) : std::nullopt;

  std::optional<std::string> token;
  // Only exactly 32 hex digits count as a token; anything else is handled as if none was sent.
  if (p.presence && p.presence->size() == 32 && is_hex_digits(*p.presence)) token = std::move(p.presence);
  // Compared before the move below empties `token`. Losing a token counts as a change just as
  // getting a new one does.
  out.token_changed = token != c.presence_token;
  c.presence_token = std::move(token);

  bool remove_file = false;
  if (!acceptable_photo(p.avatar)) {
    // Read before the reset, since afterwards nothing would show that an old photo had existed.
    remove_file = c.avatar.has_value();
    c.avatar.reset();
  } else if (!c.avatar || c.avatar->r.sha256 != p.avatar->sha256) {
    // Reached only for a first photo or a different hash. The same hash keeps the stored
    // attachment and starts no new download.
    remove_file = c.avatar.has_value();
    c.avatar = store::Attachment{std::move(*p.avatar), false};
    out.download_photo = true;
  }
  // Saved before the old file is removed, so a failed save does not leave the old record pointing
  // at a deleted photo.
  if (auto saved = store::save_contact(*client.store, c); !saved) return saved.error();
  if (remove_file) {
    std::error_code ignored;
    // The record is already saved, so a failed removal is not reported as a failed profile.
    std::filesystem::remove(media::avatar_file_path(*client.store, client.profile_dir, sender), ignored);
  }
  return out;
}

}  // namespace

asio::awaitable<Result<>> handle_profile(Incoming& incoming, const EnvelopeContext& ctx, pl::Profile profile) {
  if (ctx.from_me) co_return Result<>();
  Client& client = incoming.client();
  auto guard = co_await client.contact_lock.lock();
  auto stored = co_await net::run_blocking(client.blocking,
                                           [&] { return store_profile(client, ctx.from_user, profile); });
  // Released by hand because the guard would otherwise last to the end of the coroutine and cover
  // the events and tasks below.
  guard.release();
  if (!stored) co_return stored.error();
  people::emit_contact(client, stored->contact);
  // Started after the save, so the new photo's record is already stored when the download begins.
  if (stored->download_photo) people::spawn_avatar_download(incoming.presence->people, ctx.from_user);
  if (stored->token_changed) presence::send_presence_task(incoming.presence);
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
