// Accounts, keys and mailboxes of the test server; every change wakes the
// tests waiting in `wait_until`.
#include "tests/server/server_state.h"

#include "tests/server/random_text.h"
#include "tests/server/signatures.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace lumbrio::testserver {
namespace {

constexpr std::size_t DEVICE_ID_CHARS = 16;

}  // namespace

// The random prefix is drawn once per object and accept_send adds a counter to it: with
// "abcdefgh-" the first envelopes are "abcdefgh-1" and "abcdefgh-2". Ids are thus unique within
// one object.
ServerState::ServerState(std::function<std::int64_t()> clock)
    : clock_(std::move(clock)), envelope_prefix_(random_alnum(8) + "-") {}

ServerState::Identity ServerState::register_device(const Register& registration) {
  Identity identity;
  {
    std::lock_guard lock(mutex_);
    // The exchange empties `join_user_`, so a planned join serves one registration and the next
    // one gets a fresh user again. The joined id need not exist yet: `users_[...]` below creates
    // its list.
    if (join_user_) {
      identity.user_id = *std::exchange(join_user_, std::nullopt);
    } else {
      do identity.user_id = random_user_id();
      while (users_.contains(identity.user_id));
    }
    do identity.device_id = random_alnum(DEVICE_ID_CHARS);
    while (devices_.contains(identity.device_id));

    Device device;
    device.user_id = identity.user_id;
    device.registered = {identity.device_id, registration.identity_key, registration.signing_key};
    device.one_time_keys.assign(registration.one_time_keys.begin(), registration.one_time_keys.end());
    device.fallback_key = registration.fallback_key;
    // The device enters `devices_` and its id enters `users_` under the same lock. An id listed in
    // `users_` therefore has an entry in `devices_`, which listed_devices and accept_send rely on
    // when they call `at`.
    devices_.emplace(identity.device_id, std::move(device));
    users_[identity.user_id].push_back(identity.device_id);
  }
  // The lock is released first: changed() wakes waiters whose predicates may lock `mutex_` again,
  // and the state must already be updated when they look.
  changed();
  return identity;
}

std::optional<DeviceInfo> ServerState::device(const std::string& device_id) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(device_id);
  if (it == devices_.end()) return std::nullopt;
  const Device& d = it->second;
  // A snapshot copied under the lock, so the caller can read it while the other thread changes the
  // device. It carries the registered keys, not those of set_listed_keys.
  return DeviceInfo{device_id,
                    d.user_id,
                    d.registered.identity_key,
                    d.registered.signing_key,
                    {d.one_time_keys.begin(), d.one_time_keys.end()},
                    d.fallback_key,
                    online_.contains(device_id)};
}

std::vector<std::string> ServerState::user_ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, listed] : users_) ids.push_back(id);
  return ids;
}

std::vector<DeviceKeys> ServerState::listed_devices(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  std::vector<DeviceKeys> keys;
  auto user = users_.find(user_id);
  if (user == users_.end()) return keys;
  for (const auto& id : user->second) {
    const Device& d = devices_.at(id);
    keys.push_back(d.listed.value_or(d.registered));
  }
  return keys;
}

bool ServerState::upload_keys(const std::string& device_id, const UploadKeys& upload) {
  {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device_id);
    if (it == devices_.end()) return false;
    Device& d = it->second;
    d.one_time_keys.insert(d.one_time_keys.end(), upload.keys.begin(), upload.keys.end());
    if (upload.fallback_key) d.fallback_key = upload.fallback_key;
  }
  changed();
  return true;
}

std::optional<ServerState::Claim> ServerState::claim_key(const std::string& device_id) {
  Claim claim;
  {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(device_id);
    if (it == devices_.end()) return std::nullopt;
    Device& d = it->second;
    // A pool of one key gives that key with `remaining` 0; the next claim gets the fallback key,
    // again with `remaining` 0. The fallback is copied and stays, so repeated claims can return
    // the same one. A device with neither gives a Claim without a key, not the nullopt of an
    // unknown device.
    if (!d.one_time_keys.empty()) {
      claim.key = d.one_time_keys.front();
      d.one_time_keys.pop_front();
    } else {
      claim.key = d.fallback_key;
    }
    // The flag is tested after the key, so a claim that finds no key leaves it set for the next.
    // The signature is spoiled in the claimed copy; a stored fallback key keeps its own.
    if (claim.key && std::exchange(d.bad_signature_next, false)) {
      claim.key->signature = corrupted_signature(claim.key->signature);
    }
    claim.remaining = static_cast<std::uint32_t>(d.one_time_keys.size());
  }
  changed();
  return claim;
}

// The caller must hold `mutex_`. Locking here would deadlock accept_send and list_device_under,
// which already hold it, since a std::mutex is not recursive.
bool ServerState::listed_under(const std::string& user_id, const std::string& device_id) const {
  auto user = users_.find(user_id);
  return user != users_.end() && std::find(user->second.begin(), user->second.end(), device_id) != user->second.end();
}

Result<ServerState::Accepted> ServerState::accept_send(const std::string& from_user, const std::string& from_device,
                                                       const Send& send) {
  Accepted accepted;
  {
    std::lock_guard lock(mutex_);
    if (!users_.contains(send.to_user)) return fail("unknown user " + send.to_user);
    // The copies for the sender's own other devices travel in the same request.
    for (const auto& e : send.envelopes) {
      // The whole request is checked before the first envelope gets an id or is stored, so a
      // refused send leaves nothing half done. It also guarantees that `devices_.at` below finds
      // the device.
      if (!listed_under(send.to_user, e.to_device) && !listed_under(from_user, e.to_device)) {
        return fail("device " + e.to_device + " is not listed under " + send.to_user + " or " + from_user);
      }
    }
    accepted.ts = clock_();
    for (const auto& e : send.envelopes) {
      Envelope envelope{envelope_prefix_ + std::to_string(++next_envelope_),
                        from_user,
                        from_device,
                        e.to_device,
                        e.kind,
                        e.body,
                        accepted.ts};
      // The mailbox takes a copy and the result takes the original, so storing has to come before
      // the move. Ephemeral envelopes use up an id as well, but a device that is offline does not
      // get them later.
      if (!send.ephemeral) devices_.at(e.to_device).mailbox.push_back(envelope);
      accepted.envelopes.push_back(std::move(envelope));
    }
  }
  changed();
  return accepted;
}

std::vector<Envelope> ServerState::stored_envelopes(const std::string& device_id) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(device_id);
  if (it == devices_.end()) return {};
  return {it->second.mailbox.begin(), it->second.mailbox.end()};
}

void ServerState::ack(const std::string& device_id, const std::vector<std::string>& envelope_ids) {
  {
    std::lock_guard lock(mutex_);
    acked_ids_ += envelope_ids.size();
    auto it = devices_.find(device_id);
    if (it == devices_.end()) return;
    // Ids are unique and acknowledgements mostly come oldest first: the search
    // usually ends at the front, where a deque erases at no cost.
    auto& mailbox = it->second.mailbox;
    for (const auto& id : envelope_ids) {
      auto found = std::find_if(mailbox.begin(), mailbox.end(), [&](const Envelope& e) { return e.id == id; });
      if (found != mailbox.end()) mailbox.erase(found);
    }
  }
  changed();
}

std::vector<TokenPresence> ServerState::set_online(const std::string& device_id, bool online) {
  std::vector<TokenPresence> reports;
  {
    std::lock_guard lock(mutex_);
    const bool was = online_.contains(device_id);
    if (was != online) {
      // `online_` is changed inside the callback because presence_change has to compute presence
      // once before and once after the update.
      reports = presence_change(device_id, [&](Device&) {
        if (online) {
          online_.insert(device_id);
        } else {
          online_.erase(device_id);
        }
      });
    }
  }
  changed();
  return reports;
}

bool ServerState::present(const std::string& device_id, const Device& device) const {
  return device.active && online_.contains(device_id);
}

// Shared core of the presence setters: it compares presence and token before and after `change`
// and turns the differences into reports. The caller must hold `mutex_`.
std::vector<TokenPresence> ServerState::presence_change(const std::string& device_id,
                                                        const std::function<void(Device&)>& change) {
  auto it = devices_.find(device_id);
  if (it == devices_.end()) {
    // An unknown device still gets its change, on a throw-away object, because the callback may
    // also alter state outside the device: set_online updates `online_` this way.
    Device none;
    change(none);
    return {};
  }
  Device& device = it->second;
  const bool before = present(device_id, device);
  const std::optional<std::string> token_before = device.presence_token;
  change(device);
  const bool after = present(device_id, device);
  // The time is taken on the step from present to absent and kept through a return, so an online
  // report carries the time of the previous departure, or none if there was none.
  if (before && !after) device.last_seen = clock_();

  std::vector<TokenPresence> reports;
  if (token_before && token_before != device.presence_token) {
    // A withdrawn token reads as gone offline now.
    reports.push_back({*token_before, false, before ? std::optional<std::int64_t>(clock_()) : device.last_seen});
  }
  // Swapping token A for B on a present device gives two reports: A offline as of now, then B
  // online. Going offline with an unchanged token gives one. If neither token nor presence
  // changed, the list stays empty.
  if (device.presence_token && (device.presence_token != token_before || before != after))
    reports.push_back({*device.presence_token, after, device.last_seen});
  return reports;
}

std::vector<TokenPresence> ServerState::set_presence_token(const std::string& device_id,
                                                           std::optional<std::string> token) {
  std::vector<TokenPresence> reports;
  {
    std::lock_guard lock(mutex_);
    reports = presence_change(device_id, [&](Device& device) {
      // The old binding goes first. When the same token is set again, the lookup below then finds
      // no owner and the device simply takes it back.
      if (device.presence_token) token_devices_.erase(*device.presence_token);
      if (token) {
        // A token bound elsewhere moves to this device.
        if (auto other = token_devices_.find(*token); other != token_devices_.end())
          devices_.at(other->second).presence_token.reset();
        token_devices_[*token] = device_id;
      }
      device.presence_token = token;
    });
  }
  changed();
  return reports;
}

std::vector<TokenPresence> ServerState::set_active(const std::string& device_id, bool active) {
  std::vector<TokenPresence> reports;
  {
    std::lock_guard lock(mutex_);
    reports = presence_change(device_id, [&](Device& device) { device.active = active; });
  }
  changed();
  return reports;
}

std::vector<TokenPresence> ServerState::token_presence(const std::vector<std::string>& tokens) const {
  std::lock_guard lock(mutex_);
  std::vector<TokenPresence> reports;
  for (const auto& token : tokens) {
    auto bound = token_devices_.find(token);
    // Unbound tokens are left out, so the answer can be shorter than the request and has to be
    // matched by token, not by position.
    if (bound == token_devices_.end()) continue;
    const Device& device = devices_.at(bound->second);
    reports.push_back({token, present(bound->second, device), device.last_seen});
  }
  return reports;
}

std::optional<std::string> ServerState::presence_token(const std::string& device_id) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(device_id);
  return it == devices_.end() ? std::nullopt : it->second.presence_token;
}

Result<void> ServerState::set_username(const std::string& user_id, std::optional<std::string> username) {
  {
    std::lock_guard lock(mutex_);
    if (username) {
      for (const auto& [owner, name] : usernames_) {
        if (name == *username && owner != user_id) return fail("kullanıcı adı alınmış");
      }
      usernames_[user_id] = std::move(*username);
    } else {
      usernames_.erase(user_id);
    }
  }
  changed();
  return {};
}

void ServerState::set_ice_servers(std::vector<IceServer> servers) {
  std::lock_guard lock(mutex_);
  ice_servers_ = std::move(servers);
}

std::vector<IceServer> ServerState::ice_servers() const {
  std::lock_guard lock(mutex_);
  return ice_servers_;
}

std::optional<ServerState::FoundUser> ServerState::lookup(const std::string& query) const {
  std::string_view wanted = query;
  // The "@" is stripped for the name search alone; the id search below uses the query as it came.
  // Names are tried first, so a name wins over an equal user id.
  if (wanted.starts_with('@')) wanted.remove_prefix(1);
  std::lock_guard lock(mutex_);
  for (const auto& [user_id, name] : usernames_) {
    if (name == wanted) return FoundUser{user_id, name};
  }
  if (!users_.contains(query)) return std::nullopt;
  auto name = usernames_.find(query);
  return FoundUser{query, name == usernames_.end() ? std::nullopt : std::optional<std::string>(name->second)};
}

void ServerState::park(const std::string& user_id, ParkRecord record) {
  {
    std::lock_guard lock(mutex_);
    parked_.insert_or_assign(user_id, std::move(record));
  }
  changed();
}

bool ServerState::unpark(const std::string& user_id) {
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    removed = parked_.erase(user_id) > 0;
  }
  changed();
  return removed;
}

std::optional<ParkRecord> ServerState::parked(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  auto it = parked_.find(user_id);
  if (it == parked_.end()) return std::nullopt;
  return it->second;
}

void ServerState::count_received(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    ++received_[name];
  }
  changed();
}

std::size_t ServerState::acked_ids() const {
  std::lock_guard lock(mutex_);
  return acked_ids_;
}

std::size_t ServerState::received(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = received_.find(name);
  return it == received_.end() ? 0 : it->second;
}

void ServerState::record_protocol_error(std::string error) {
  {
    std::lock_guard lock(mutex_);
    protocol_errors_.push_back(std::move(error));
  }
  changed();
}

std::vector<std::string> ServerState::protocol_errors() const {
  std::lock_guard lock(mutex_);
  return protocol_errors_;
}

void ServerState::join_next_registration(std::string user_id) {
  std::lock_guard lock(mutex_);
  join_user_ = std::move(user_id);
}

void ServerState::set_listed_keys(const std::string& device_id, std::string identity_key, std::string signing_key) {
  {
    std::lock_guard lock(mutex_);
    devices_.at(device_id).listed = DeviceKeys{device_id, std::move(identity_key), std::move(signing_key)};
  }
  changed();
}

void ServerState::list_device_under(const std::string& user_id, const std::string& device_id) {
  {
    std::lock_guard lock(mutex_);
    // Without this check `users_` could hold an id that `devices_` lacks, and listed_devices would
    // throw later on. The device keeps its own `user_id`, so it can be listed under several users
    // at once.
    if (!devices_.contains(device_id)) throw std::invalid_argument("unknown device " + device_id);
    if (!listed_under(user_id, device_id)) users_[user_id].push_back(device_id);
  }
  changed();
}

void ServerState::bad_signature_on_next_claim(const std::string& device_id) {
  std::lock_guard lock(mutex_);
  devices_.at(device_id).bad_signature_next = true;
}

// Call this after releasing `mutex_`, once the new state is in place. The counter keeps a trace of
// the change even if a waiter is busy in its predicate and not yet sleeping when the notification
// goes out.
void ServerState::changed() {
  {
    std::lock_guard lock(change_mutex_);
    ++generation_;
  }
  change_cv_.notify_all();
}

bool ServerState::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  // A fixed deadline for the whole call: frequent changes that leave `done` false cannot prolong
  // it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(change_mutex_);
  for (;;) {
    // The generation is read before `done` runs. A change that lands between the check and the
    // wait makes `generation_` differ from `seen`, so the wait returns at once instead of missing
    // it. `done` runs unlocked so that it does not hold up changed().
    const std::uint64_t seen = generation_;
    lock.unlock();
    if (done()) return true;
    lock.lock();
    if (!change_cv_.wait_until(lock, deadline, [&] { return generation_ != seen; })) {
      lock.unlock();
      // After the deadline the predicate gets one last look, so a condition that came true at the
      // very end still counts.
      return done();
    }
  }
}

void ServerState::set_update_offer(std::optional<UpdateOffer> offer) {
  {
    std::lock_guard lock(mutex_);
    update_offer_ = std::move(offer);
  }
  changed();
}

std::optional<UpdateOffer> ServerState::update_offer() const {
  std::lock_guard lock(mutex_);
  return update_offer_;
}

}  // namespace lumbrio::testserver
