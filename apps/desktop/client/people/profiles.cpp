// Profile sends over encrypt_for_devices (every device of the peer, no own
// copies) and the flags that make them lazy.
#include "apps/desktop/client/people/profiles.h"

#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/people/own_avatar.h"
#include "apps/desktop/client/people/privacy.h"
#include "apps/desktop/client/people/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_change.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "base/text.h"
#include "proto/group_access.h"
#include "proto/payload.h"

#include <set>

namespace lumbrio::client::people {
namespace {

namespace asio = boost::asio;

// Step by step as the peer's record stands; each store error ends it.
Result<std::optional<std::string>> presence_for(Client& client, std::string_view peer, bool had_conversation) {
  // None is a success here: the profile still goes out, just without the token. The checks run
  // cheapest first, so without a conversation neither the settings nor the peer's record is read.
  if (!had_conversation || !account_settings(client).share_presence || !privacy_allows(client, "presence", peer))
    return std::optional<std::string>();
  return store::kv_get_string(*client.store, store::kv_keys::PRESENCE_TOKEN);
}

Result<std::optional<std::string>> about_for(Client& client, std::string_view peer) {
  auto about = store::kv_get_string(*client.store, store::kv_keys::ABOUT);
  if (!about) return about.error();
  // A stored empty text counts as none, so a user who cleared the about text sends the profile
  // without one.
  if (!*about || (*about)->empty() || !privacy_allows(client, "about", peer)) return std::optional<std::string>();
  return std::move(*about);
}

// Who push_profile_to_all reaches, each once, in record order.
std::vector<std::string> profile_candidates(const std::vector<store::Contact>& records, const std::string& own) {
  std::vector<std::string> out;
  // Starts with the own id, since the user is also listed among the members of their groups and
  // must not be sent their own profile.
  std::set<std::string, std::less<>> seen{own};
  auto add = [&](const std::string& id) {
    if (seen.insert(id).second) out.push_back(id);
  };
  for (const auto& record : records) {
    if (!record.group) {
      // A one-to-one record without a conversation adds nothing here, but the same person can
      // still come in as a group member. With records u-a (last_ts 5), u-b (last_ts 0) and a group
      // of u-a and u-b, the result is u-a, u-b.
      if (record.last_ts > 0) add(record.user_id);
    } else if (!record.group->left) {
      for (const auto& member : record.group->state.members) add(member.user);
    }
  }
  return out;
}

// Both arguments are taken by value: they live in the coroutine's frame, so `people` and the list
// last until the final send even when the task runs in the background.
asio::awaitable<void> push_profile_to_each(std::shared_ptr<People> people, std::vector<std::string> users) {
  // The result is dropped so that one failing peer doesn't keep the profile from those after it.
  for (auto& user : users) (void)co_await push_profile(*people, std::move(user));
}

// What a profile for one peer is made of, read in one blocking step.
struct ProfileParts {
  // The record as it stood before the send. push_profile takes from it whether a conversation
  // existed then.
  store::Contact before;
  std::string name;
  std::optional<std::string> about;
  std::optional<std::string> presence;
  bool photo_allowed = false;
};

// None: the peer has no record, is blocked, or has everything already.
Result<std::optional<ProfileParts>> read_profile_parts(Client& client, const std::string& peer) {
  auto record = store::load_contact(*client.store, peer);
  if (!record) return record.error();
  if (!*record) return std::optional<ProfileParts>();
  ProfileParts parts{std::move(**record), {}, {}, {}, false};
  // Refers into `parts`, so it must not be used once `parts` is moved into the result.
  const store::Contact& before = parts.before;
  const bool had_conversation = before.last_ts > 0;
  // With profile_sent set and last_ts 0 there is nothing to send. Once last_ts is 50 and
  // presence_sent is still false, the profile goes out again; that send sets both flags and later
  // calls stop here.
  if (before.blocked || (before.profile_sent && (!had_conversation || before.presence_sent)))
    return std::optional<ProfileParts>();
  auto name = store::kv_get_string(*client.store, store::kv_keys::NAME);
  if (!name) return name.error();
  // A name that was never stored is sent as empty text; only a failed read ends the send.
  parts.name = name->value_or("");
  auto about = about_for(client, peer);
  if (!about) return about.error();
  parts.about = std::move(*about);
  auto presence = presence_for(client, peer, had_conversation);
  if (!presence) return presence.error();
  parts.presence = std::move(*presence);
  // Only the permission is read here; push_profile loads the photo itself afterwards.
  parts.photo_allowed = privacy_allows(client, "photo", peer);
  return std::optional<ProfileParts>(std::move(parts));
}

}  // namespace

// Collects the parts in a blocking step, loads the photo, sends the payload to the peer's devices,
// and only after a successful send sets the flags in the record. An error on the way returns with
// the flags untouched, so the next call tries again.
asio::awaitable<Result<>> push_profile(People& people, std::string peer) {
  Client& client = people.client();
  if (proto::is_group_id(peer)) co_return Result<>{};
  // Read before the parts: a change after this point leaves the profile due.
  const std::uint64_t generation = people.profile_generation.load();
  auto parts = co_await net::run_blocking(client.blocking, [&] { return read_profile_parts(client, peer); });
  if (!parts) co_return parts.error();
  if (!*parts) co_return Result<>{};
  ProfileParts& got = **parts;
  // Loaded before the privacy answer is applied, so a photo that fails to load ends the send even
  // for a peer who may not see it.
  auto photo = co_await own_photo_for_profile(people);
  if (!photo) co_return photo.error();

  proto::payload::Profile profile;
  profile.name = std::move(got.name);
  profile.about = std::move(got.about);
  // Both conditions are needed: there may be no photo, or the peer's rule may refuse it. The rest
  // of the profile goes out either way.
  if (*photo && got.photo_allowed) profile.avatar = std::move(**photo);
  profile.presence = std::move(got.presence);
  const proto::Payload payload = std::move(profile);
  auto sent = co_await encrypt_for_devices(*people.devices, peer, payload);
  if (!sent) co_return sent.error();

  // Another run may have changed the record meanwhile; its flags are kept apart from these two.
  co_return co_await change_contacts(client, [&]() -> Result<void> {
    // If the send began at generation 4 and a reset moved it to 5 meanwhile, the flags stay as
    // they are and the peer remains due. This still counts as success, because the send itself
    // worked.
    if (people.profile_generation.load() != generation) return {};  // what went out is already old
    auto after = store::load_contact(*client.store, peer);
    if (!after) return after.error();
    // When the record is gone by now, the copy read before the send is saved in its place.
    store::Contact updated = *after ? std::move(**after) : got.before;
    updated.profile_sent = true;
    // Judged by the record from before the send, not the reloaded one. If last_ts was 0 then and
    // is 70 now, the token did not go along, so the flag stays false and the next push sends it.
    updated.presence_sent = got.before.last_ts > 0;
    return store::save_contact(*client.store, updated);
  });
}

asio::awaitable<void> push_profile_to_all(std::shared_ptr<People> people) {
  Client& client = people->client();
  const auto me = current_me(client);
  // Without an identity this is empty, and profile_candidates then leaves out only an empty id.
  const std::string own = me ? me->user_id : std::string();
  auto candidates = co_await net::run_blocking(client.blocking, [&]() -> Result<std::vector<std::string>> {
    auto records = store::load_contacts(*client.store);
    if (!records) return records.error();
    return profile_candidates(records->contacts, own);
  });
  // Nobody waits for a result here, so a store that can't be read just ends the run.
  if (!candidates) co_return;
  co_await push_profile_to_each(std::move(people), std::move(*candidates));
}

asio::awaitable<Result<void>> reset_profile_sent(People& people) {
  Client& client = people.client();
  auto reset = co_await change_contacts(client, [&]() -> Result<void> {
    // Moved on before the flags are cleared. A send that finishes around now has either marked its
    // peer already, and the loop clears that mark, or it sees the new number and marks nothing.
    ++people.profile_generation;
    auto records = store::load_contacts(*client.store);
    if (!records) return records.error();
    for (auto& record : records->contacts) {
      // Records already due need no write. presence_sent can stay as it is, since a cleared
      // profile_sent alone makes the peer due.
      if (!record.profile_sent) continue;
      record.profile_sent = false;
      // Records are saved one by one; the first failure ends the loop, and those saved before it
      // stay due.
      if (auto saved = store::save_contact(*client.store, record); !saved) return saved;
    }
    return {};
  });
  if (!reset) co_return reset;
  // shared_from_this needs `people` to be owned by a shared_ptr, and keeps it alive while the task
  // runs. The caller learns whether the reset worked, not how the sends went.
  spawn(client, push_profile_to_all(people.shared_from_this()));
  co_return Result<void>{};
}

asio::awaitable<void> mark_trusted(People& people, std::string peer) {
  Client& client = people.client();
  const auto me = current_me(client);
  if (proto::is_group_id(peer) || (me && me->user_id == peer)) co_return;
  (void)co_await change_contacts(client, [&]() -> Result<void> {
    auto record = store::load_contact(*client.store, peer);
    // An already trusted peer ends here, so later messages don't make the profile due again. A
    // missing record is not created.
    if (!record || !*record || (*record)->trusted) return {};
    // The counter is shared by all peers, so a send to someone else that is under way also goes
    // unmarked and will be repeated.
    ++people.profile_generation;
    (*record)->trusted = true;
    (*record)->profile_sent = false;
    return store::save_contact(*client.store, **record);
  });
}

asio::awaitable<Result<void>> set_profile_fields(People& people, std::optional<std::string> name,
                                                 std::optional<std::string> about) {
  Client& client = people.client();
  auto stored = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    if (name) {
      // Trimmed before it is cut, so surrounding spaces don't use up the limit: three spaces and
      // 64 letters keep all 64 letters. `cut` is a view into `name`, which must stay unchanged
      // until the store call is done.
      const std::string_view cut = cut_chars(trim(*name), PROFILE_NAME_MAX_CHARS);
      // The name is checked before the about text is touched, so a refused name leaves both
      // entries as they were.
      if (cut.empty()) return fail(texts::EMPTY_NAME);
      if (auto kept = store::kv_set_string(*client.store, store::kv_keys::NAME, cut); !kept) return kept;
    }
    if (about) {
      const std::string_view cut = cut_chars(trim(*about), PROFILE_ABOUT_MAX_CHARS);
      // Unlike the name, an empty about text is accepted; about_for then treats it as none.
      if (auto kept = store::kv_set_string(*client.store, store::kv_keys::ABOUT, cut); !kept) return kept;
    }
    return {};
  });
  if (!stored) co_return stored;
  // Runs even when neither text was given, so such a call makes the profile due without changing
  // it.
  co_return co_await reset_profile_sent(people);
}

// The ids need no filtering first: push_profile itself skips groups, blocked peers and those
// without a record.
void spawn_group_profile_push(const std::shared_ptr<People>& people, std::vector<std::string> users) {
  spawn(people->client(), push_profile_to_each(people, std::move(users)));
}

}  // namespace lumbrio::client::people
