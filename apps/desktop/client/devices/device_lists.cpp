// Fetching and merging device lists. The cache lock is held only for the
// merge; the `e2ee` lock only to read this device's own keys, never together.
#include "apps/desktop/client/devices/device_lists.h"

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"

#include <algorithm>

namespace lumbrio::client {

namespace asio = boost::asio;
using proto::DeviceKeys;

namespace {

// What one listing came to: the devices to store and hand out, and what the caller has to warn
// about or record.
struct Merged {
  std::vector<DeviceKeys> accepted;
  bool keys_changed = false;  // a listed device had other keys than the pinned ones, or another's identity key
  bool own_listing_refused = false;
};

// `this_device`: the keys of the device the program runs on, when the list is
// the own user's. The local account is their only source: a listing that
// differs is not taken over.
Merged merge_listing(DeviceCache& cache, std::string_view user_id, std::vector<DeviceKeys> listed,
                     const std::optional<DeviceKeys>& this_device) {
  Merged out;
  out.accepted.reserve(listed.size());
  for (auto& written : listed) {
    DeviceKeys device = canonical_keys(std::move(written));
    // Checked before the pins, so the local keys also overwrite whatever the cache held for this
    // device. It stays in the accepted list even when its listing is refused.
    if (this_device && device.device_id == this_device->device_id) {
      if (device != *this_device) out.own_listing_refused = true;
      cache.put(user_id, *this_device);
      out.accepted.push_back(*this_device);
      continue;
    }
    auto pinned = cache.find(user_id, device.device_id);
    // Each accepted device is put into the cache before the next is looked at, so of two new
    // devices in one listing with the same identity key the first is accepted and the second
    // refused.
    if (!pinned && cache.identity_taken_elsewhere(user_id, device)) {
      out.keys_changed = true;  // a known identity key under a new owner: refused like a changed key
    } else if (!pinned) {
      cache.put(user_id, device);
      out.accepted.push_back(std::move(device));
    } else if (*pinned == device) {
      out.accepted.push_back(std::move(device));
    } else {
      // The cache is not touched, so the pinned keys stay. With A unchanged and B changed, the
      // result is [A] and keys_changed.
      out.keys_changed = true;
    }
  }
  return out;
}

// The record as a fresh list leaves it, or none when nothing is to be stored.
// Devices the server no longer lists stay stored unless something changed.
std::optional<store::Contact> updated_contact(store::Contact contact, const std::vector<DeviceKeys>& accepted,
                                              bool keys_changed) {
  const auto known = [&](const DeviceKeys& d) {
    return std::find(contact.devices.begin(), contact.devices.end(), d) != contact.devices.end();
  };
  // A record without devices is a first sight, not a new device. Stored [A] and accepted [A, B]
  // gives true; stored [A, B] and accepted [A] gives false.
  const bool new_device = !contact.devices.empty() && !std::all_of(accepted.begin(), accepted.end(), known);
  if (keys_changed || new_device) {
    contact.verified = false;
    contact.keys_changed = true;
  } else if (!contact.devices.empty() || accepted.empty()) {
    // Nothing changed, or there is nothing to fill an empty record with. A first non-empty list
    // falls through and is stored with `verified` as it was.
    return std::nullopt;
  }
  // The whole list is replaced, so a refused device drops out of the record together with those no
  // longer listed.
  contact.devices = accepted;
  return contact;
}

// None while there is no key state; merge_listing then treats this device like any other listed
// one.
asio::awaitable<std::optional<DeviceKeys>> this_device_keys(Client& client, const Me& me) {
  auto e2ee = co_await client.e2ee.lock();
  if (!*e2ee) co_return std::nullopt;
  const auto& account = (*e2ee)->olm_account();
  DeviceKeys keys{me.device_id, account.identity_key(), account.signing_key()};
  co_return keys;
}

asio::awaitable<Result<>> store_contact_devices(Client& client, const std::string& user_id,
                                                const std::vector<DeviceKeys>& accepted, bool keys_changed) {
  // Held from the load to the save, so that no other holder of this lock changes the record in
  // between and has its change overwritten.
  auto contacts = co_await client.contact_lock.lock();
  auto stored = co_await net::run_blocking(client.blocking, [&] { return store::load_contact(*client.store, user_id); });
  if (!stored) co_return stored.error();
  // A user without a contact record is no error: the accepted keys stay in the cache alone, and no
  // record is made here.
  if (!*stored) co_return Result<>{};
  auto contact = updated_contact(std::move(**stored), accepted, keys_changed);
  if (!contact) co_return Result<>{};
  auto saved = co_await net::run_blocking(client.blocking, [&] { return store::save_contact(*client.store, *contact); });
  if (!saved) co_return saved.error();
  // Comes after the save, so the hook is told only of a contact that is stored.
  client.hooks->emit_contact(client, *contact);
  co_return Result<>{};
}

// The queue serves only as the connection's identity, so its type is dropped. Null when the slot
// holds no queue.
std::shared_ptr<void> live_connection(const Client& client) {
  return client.writer_slot.with([](const std::shared_ptr<FrameQueue>& q) -> std::shared_ptr<void> { return q; });
}

}  // namespace

asio::awaitable<Result<std::vector<DeviceKeys>>> fetch_devices(Devices& devices, std::string user_id) {
  Client& client = *devices.client;
  // Taken before the request: after a reconnect during it, the list is filed under the old
  // connection and held_devices does not use it.
  const auto connection = live_connection(client);
  // The age counts from the asking, not the answer: a reply that took 3 s leaves the list 7 s of
  // its 10.
  const std::int64_t asked_ms = client.clock->steady_ms();
  proto::Request get_devices = proto::request::GetDevices{user_id};
  auto listing = co_await request_as<proto::response::Devices>(client, std::move(get_devices));
  if (!listing) co_return listing.error();

  const auto me = current_me(client);
  const bool own = me && me->user_id == user_id;
  std::optional<DeviceKeys> this_device;
  if (own) this_device = co_await this_device_keys(client, *me);

  auto merged = devices.cache.with(
      [&](DeviceCache& cache) { return merge_listing(cache, user_id, std::move(listing->devices), this_device); });
  if (merged.own_listing_refused) {
    // `me` is set here: a listing is refused only against this device's keys, which are read only
    // when `me` exists.
    log().warn("{}: sunucu bu cihazı başka anahtarlarla listeliyor, yerel anahtarlar korunuyor", me->device_id);
  }
  if (!me) co_return fail(NOT_REGISTERED_TEXT);

  Result<> stored;
  if (own) {
    stored = co_await net::run_blocking(
        client.blocking, [&] { return store::kv_put(*client.store, store::kv_keys::OWN_DEVICES, merged.accepted); });
  } else {
    stored = co_await store_contact_devices(client, user_id, merged.accepted, merged.keys_changed);
  }
  // On a storage error the list is not held either, so the next held_devices call does not get it
  // from there.
  if (!stored) co_return stored.error();
  if (merged.keys_changed) log().warn("{}: cihaz anahtarı değişmiş, eski anahtar korunuyor", user_id);
  if (connection) {
    devices.held_lists.with([&](TextMap<HeldList>& held) {
      held.insert_or_assign(user_id, HeldList{merged.accepted, asked_ms, connection});
    });
  }
  co_return std::move(merged.accepted);
}

asio::awaitable<Result<std::vector<DeviceKeys>>> held_devices(Devices& devices, std::string user_id) {
  Client& client = *devices.client;
  const auto connection = live_connection(client);
  const std::int64_t now = client.clock->steady_ms();
  auto held = devices.held_lists.with([&](const TextMap<HeldList>& lists) -> std::optional<std::vector<DeviceKeys>> {
    auto it = lists.find(user_id);
    // An expired connection locks to null, which would equal a null live one; the check for a
    // missing connection keeps such a list from being used while offline.
    if (it == lists.end() || !connection || it->second.connection.lock() != connection) return std::nullopt;
    // The limit itself is too old: at 9,999 ms the list still serves, at 10,000 ms it is fetched
    // again.
    if (now - it->second.fetched_ms >= DEVICE_LIST_HELD.count()) return std::nullopt;
    return it->second.devices;
  });
  if (held) co_return std::move(*held);
  co_return co_await fetch_devices(devices, std::move(user_id));
}

void forget_held_devices(Devices& devices, std::string_view user_id) {
  devices.held_lists.with([&](TextMap<HeldList>& lists) {
    if (auto it = lists.find(user_id); it != lists.end()) lists.erase(it);
  });
}

// Both ids are views and `device_id` is read again after the fetch, so the caller must keep their
// text alive until the result is there.
asio::awaitable<Result<std::optional<DeviceKeys>>> sender_device(Devices& devices, std::string_view user_id,
                                                                 std::string_view device_id) {
  auto cached = devices.cache.with([&](const DeviceCache& cache) { return cache.find(user_id, device_id); });
  if (cached) co_return std::move(cached);
  auto listed = co_await fetch_devices(devices, std::string(user_id));
  if (!listed) co_return listed.error();
  for (auto& device : *listed) {
    // The list holds accepted devices only, so one the merge refused for its identity key ends as
    // none, just like one that is not listed.
    if (device.device_id == device_id) co_return std::optional<DeviceKeys>(std::move(device));
  }
  co_return std::optional<DeviceKeys>();
}

asio::awaitable<Result<>> send_to_own_device(Devices& devices, const proto::Payload& payload, bool ephemeral) {
  const auto me = current_me(*devices.client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  // Always a fresh list: a call's sync must reach a device signed in a moment ago.
  auto own = co_await fetch_devices(devices, me->user_id);
  if (!own) co_return own.error();
  const bool others = std::any_of(own->begin(), own->end(),
                                  [&](const DeviceKeys& d) { return d.device_id != me->device_id; });
  // With this device alone there is nobody to send to. encrypt_for_devices would drop it from the
  // targets and fail for want of a reachable device, so success is returned here.
  if (!others) co_return Result<>{};
  EncryptOptions options{.ephemeral = ephemeral};
  // The list just fetched is now the held one, so on the same connection this call normally takes
  // its targets from it without asking the server again.
  auto sent = co_await encrypt_for_devices(devices, me->user_id, payload, std::move(options));
  if (!sent) co_return sent.error();
  co_return Result<>{};
}

}  // namespace lumbrio::client
