// apply_group_state: the record and its messages in one trip to the blocking
// pool under the contact lock; the background work is started after it.
#include "apps/desktop/client/groups/apply_group_state.h"

#include "apps/desktop/client/groups/texts.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/messaging/user_label.h"
#include "apps/desktop/client/people/contact_avatar.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/private_files.h"
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lumbrio::client::groups {
namespace {

namespace asio = boost::asio;
namespace gc = proto::group_change;
using messaging::SysEvent;

bool contains(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

bool is_member(const proto::GroupState& state, std::string_view id) {
  return std::any_of(state.members.begin(), state.members.end(), [&](const auto& m) { return m.user == id; });
}

// Created and Joined are the two changes by which a group first appears; apply_stored uses this to
// decide on the unread mark and the notification.
bool makes_new_group(const std::vector<proto::GroupChange>& changes) {
  return std::any_of(changes.begin(), changes.end(), [](const proto::GroupChange& c) {
    return std::holds_alternative<gc::Created>(c) || std::holds_alternative<gc::Joined>(c);
  });
}

// The photo a state names, when it may be kept at all.
std::optional<proto::FileRef> acceptable_photo(const std::optional<proto::FileRef>& avatar) {
  // No photo and a photo that fails the checks below give the same empty result, so take_photo
  // clears the stored photo in both cases.
  if (!avatar) return std::nullopt;
  // The checks run on a copy, and that copy is returned, so whatever sanitize_file_ref changes in
  // it reaches the record while the state keeps its own reference.
  proto::FileRef ref = *avatar;
  // The size limit is inclusive: 5242880 bytes pass, 5242881 do not.
  if (!media::sanitize_file_ref(ref) || !ref.mime.starts_with("image/") || ref.size > GROUP_PHOTO_MAX_BYTES)
    return std::nullopt;
  return ref;
}

// Whether the group's photo file is already the sealed file `ref` names.
bool photo_file_opens(const std::filesystem::path& file, const proto::FileRef& ref) {
  // A file that cannot be read and one that does not decrypt with this reference both give false,
  // which makes take_photo ask for a download.
  auto sealed = store::read_secret_file(file);
  return sealed && media::decrypt_file(ref, sealed->span());
}

// Takes the state's photo into the record; true when it must be downloaded.
bool take_photo(Client& client, store::Contact& record, const proto::GroupState& state) {
  const auto photo = acceptable_photo(state.avatar);
  const auto file = media::avatar_file_path(*client.store, client.profile_dir, state.id);
  if (!photo) {
    // The file is removed together with the record's reference to it. A failed removal is ignored
    // because the record no longer names the photo.
    if (record.avatar) {
      record.avatar.reset();
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
    return false;
  }
  // An equal digest leaves the attachment as it is, its local flag included, so a state that
  // merely renames the group starts no download.
  if (record.avatar && record.avatar->r.sha256 == photo->sha256) return false;
  // When the user changed the photo on this device, update_group_avatar has already put the sealed
  // file in place before committing, so it opens here and nothing is fetched.
  const bool local = photo_file_opens(file, *photo);
  record.avatar = store::Attachment{*photo, local};
  return !local;
}

// What the blocking step reports back, so that apply_group_state can start the background work
// once the contact lock is released.
struct Applied {
  bool member = false;
  bool download = false;
};

void notify_added(Client& client, const std::string& group, const std::string& sender) {
  auto record = store::load_contact(*client.store, group);
  // A mute that ends exactly now no longer silences. A record that fails to load drops the
  // notification without failing the apply.
  if (!record || !*record || (*record)->muted_until > now_ms(client)) return;
  const std::string body = fmt::format(fmt::runtime(texts::ADDED_YOU.shown()), messaging::user_label(client, sender));
  notify_for_account(client, display_name(**record), body);
}

// Steps on the store, in order; blocking.
Result<Applied> apply_stored(Client& client, const proto::GroupState& state, const std::string& sender,
                             const std::vector<proto::GroupChange>& changes, std::int64_t time,
                             const std::string& own) {
  auto record = contact_or_default(client, state.id);
  if (!record) return record.error();
  Applied applied;
  // False when the state no longer lists the user. The record is still updated then, but marked as
  // left, and no member records or profile push follow.
  applied.member = is_member(state, own);
  record->name = std::string(cut_chars(trim(state.name), proto::GROUP_NAME_MAX_CHARS));
  record->about.reset();
  // An about text of nothing but blanks is stored as none.
  if (state.about) {
    const std::string_view about = trim(*state.about);
    if (!about.empty()) record->about = std::string(about);
  }
  applied.download = take_photo(client, *record, state);

  // Copied before record->group is replaced below, because group_events needs the previous
  // settings to tell which of them changed.
  const std::optional<proto::GroupState> before =
      record->group ? std::optional<proto::GroupState>(record->group->state) : std::nullopt;
  // Join requests live in the local record and not in the group state, so they have to be carried
  // over by hand or the new GroupInfo would lose them.
  std::vector<store::JoinReq> requests = record->group ? record->group->requests : std::vector<store::JoinReq>{};
  // Requests already settled by the new state go. With requests from A, B and C, where A is now a
  // member and B is banned, C's stays.
  std::erase_if(requests, [&](const store::JoinReq& r) { return is_member(state, r.user) || contains(state.banned, r.user); });
  record->group = store::GroupInfo{state, !applied.member, std::move(requests)};
  // Saved ahead of the messages, so an error in a later step leaves the new state stored.
  if (auto saved = store::save_contact(*client.store, *record); !saved) return saved.error();

  std::optional<std::string> first_new;
  for (const SysEvent& event : group_events(changes, sender, own, before ? &*before : nullptr, state)) {
    // The result may hold no id even on success, so the first one present is kept for the unread
    // mark.
    auto stored = messaging::store_system_message(client, state.id, event, time);
    if (!stored) return stored.error();
    if (*stored && !first_new) first_new = std::move(*stored);
  }

  // A group the user created is neither marked unread nor announced.
  const bool joined_by_other = makes_new_group(changes) && sender != own;
  if (joined_by_other && first_new) {
    // Loaded again because messages were stored since the save above; writing back the older copy
    // could undo what that changed in the record.
    auto again = contact_or_default(client, state.id);
    if (!again) return again.error();
    again->unread_ids.push_back(*first_new);
    if (auto saved = store::save_contact(*client.store, *again); !saved) return saved.error();
  }
  // Runs after the messages are stored, so that the preview can take them into account.
  if (auto refreshed = messaging::refresh_preview(client, state.id); !refreshed) return refreshed.error();
  if (joined_by_other) notify_added(client, state.id, sender);

  if (applied.member) {
    // Gives members without a contact record a bare one holding their id. Existing records are
    // skipped, so names and other details in them stay untouched.
    for (const auto& user : others_than(state.members, own)) {
      auto known = store::load_contact(*client.store, user);
      if (!known) return known.error();
      if (*known) continue;
      store::Contact fresh;
      fresh.user_id = user;
      if (auto saved = store::save_contact(*client.store, fresh); !saved) return saved.error();
    }
  }
  return applied;
}

}  // namespace

std::vector<std::string> others_than(const std::vector<proto::GroupMember>& members, std::string_view id) {
  std::vector<std::string> out;
  for (const auto& m : members)
    if (m.user != id) out.push_back(m.user);
  return out;
}

// Events follow the order of the changes, except for role changes: promoted A, renamed, promoted B
// gives "renamed" and then one "promoted" naming A and B.
std::vector<SysEvent> group_events(const std::vector<proto::GroupChange>& changes, std::string_view sender,
                                   std::string_view own_id, const proto::GroupState* before,
                                   const proto::GroupState& state) {
  std::vector<SysEvent> out;
  std::vector<std::string> promoted;
  std::vector<std::string> demoted;
  const std::string by(sender);
  // The returned pointer lasts until the next add, since growing the vector may move its elements.
  // Callers below use it at once and don't keep it.
  auto add = [&](std::string t, std::vector<std::string> users = {}) {
    out.push_back(SysEvent{.t = std::move(t), .by = by, .users = std::move(users)});
    return &out.back();
  };
  for (const auto& change : changes) {
    // One branch per change type. A type without a branch compiles and adds no event, so a new
    // kind of change needs its own line here.
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, gc::Created>) add("created");
          else if constexpr (std::is_same_v<C, gc::Joined>) add("added", {std::string(own_id)});
          else if constexpr (std::is_same_v<C, gc::Renamed>) add("renamed")->name = c.name;
          else if constexpr (std::is_same_v<C, gc::About>) add("about");
          else if constexpr (std::is_same_v<C, gc::Avatar>) add("avatar");
          else if constexpr (std::is_same_v<C, gc::Added>) add("added", c.users);
          else if constexpr (std::is_same_v<C, gc::Removed>) add("removed", c.users);
          else if constexpr (std::is_same_v<C, gc::Left>) add("left");
          else if constexpr (std::is_same_v<C, gc::Promoted>) promoted.push_back(c.user);
          else if constexpr (std::is_same_v<C, gc::Demoted>) demoted.push_back(c.user);
          else if constexpr (std::is_same_v<C, gc::Settings>) {
            SysEvent* e = add("settings");
            // A switch is named in the event if it differs from the old state, or if there is no
            // old state. When sending becomes admins-only and editing stays as it was, send is
            // true and edit stays unset.
            if (!before || before->only_admins_send != state.only_admins_send) e->send = state.only_admins_send;
            if (!before || before->only_admins_edit != state.only_admins_edit) e->edit = state.only_admins_edit;
          } else if constexpr (std::is_same_v<C, gc::Rights>) add("rights", {c.user});
          else if constexpr (std::is_same_v<C, gc::Muted>) add("muted", {c.user})->until = c.muted_until;
          else if constexpr (std::is_same_v<C, gc::Unmuted>) add("unmuted", {c.user});
          else if constexpr (std::is_same_v<C, gc::Banned>) add("banned", c.users);
          else if constexpr (std::is_same_v<C, gc::Unbanned>) add("unbanned", c.users);
          else if constexpr (std::is_same_v<C, gc::Rules>) add("rules");
          else if constexpr (std::is_same_v<C, gc::Pinned>)
            add("pinned")->name = std::string(cut_chars(c.snippet, PINNED_EVENT_MAX_CHARS));
          else if constexpr (std::is_same_v<C, gc::Unpinned>) add("unpinned");
          else if constexpr (std::is_same_v<C, gc::Channels>) add("channels");
          else if constexpr (std::is_same_v<C, gc::Invite>) add("invite");
        },
        change);
  }
  // Promotions come before demotions, whatever their order in the change list.
  if (!promoted.empty()) add("promoted", std::move(promoted));
  if (!demoted.empty()) add("demoted", std::move(demoted));
  return out;
}

asio::awaitable<Result<void>> apply_group_state(Groups& groups, proto::GroupState state, std::string sender,
                                                std::vector<proto::GroupChange> changes, std::int64_t time) {
  Client& client = groups.client();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  // Refers into `me`, which lives in the coroutine frame and so outlasts the awaits below.
  const std::string& own = me->user_id;
  auto contacts = co_await client.contact_lock.lock();
  // Capturing by reference works because the coroutine stays suspended, with its parameters and
  // locals alive, until the blocking job has finished.
  auto applied = co_await net::run_blocking(
      client.blocking, [&] { return apply_stored(client, state, sender, changes, time, own); });
  contacts.release();
  if (!applied) co_return applied.error();
  // Skipped when the new state leaves the user out, as after a removal.
  if (applied->member) people::spawn_group_profile_push(groups.people, others_than(state.members, own));
  if (applied->download) people::spawn_group_avatar_download(groups.people, state.id);
  co_return Result<void>{};
}

}  // namespace lumbrio::client::groups
