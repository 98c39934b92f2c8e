// The accounts state and its switch.
#include "apps/desktop/accounts/accounts.h"

#include "apps/desktop/accounts/accounts_log.h"
#include "apps/desktop/accounts/saved_accounts.h"
#include "apps/desktop/accounts/texts.h"
#include "apps/desktop/client/session/requests.h"
#include "proto/json_writer.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lumbrio::accounts {

// Keeps the list of open accounts and the active name, and carries out the switch between
// accounts. Readers get copies made under a lock, so they can call into clients without holding
// it, but a copy may be outdated when it is used. switch_to stores the name, flags the clients,
// saves and then emits; append and remove change only the list, so the accounts file follows with
// the next save.
Accounts::Accounts(AccountsConfig config, std::vector<AccountPtr> clients, std::string active)
    : config_(std::move(config)), clients_(std::move(clients)), active_(std::move(active)) {}

std::vector<AccountPtr> Accounts::clients() const {
  std::lock_guard lock(clients_lock_);
  return clients_;
}

std::string Accounts::active_name() const {
  std::lock_guard lock(active_lock_);
  return active_;
}

AccountPtr Accounts::active() const {
  const std::string name = active_name();
  // active_name() has already released its lock, so the two are not nested here. If the named
  // profile has left the list in between, the first account is returned.
  std::lock_guard lock(clients_lock_);
  const auto it = std::find_if(clients_.begin(), clients_.end(), [&](const AccountPtr& c) { return c->client->profile == name; });
  if (it != clients_.end()) return *it;
  return clients_.empty() ? nullptr : clients_.front();
}

void Accounts::save() {
  if (config_.fixed) return;
  // Collecting under the save lock makes the last write carry the latest state.
  std::lock_guard saving(save_lock_);
  Saved saved;
  {
    std::lock_guard list(clients_lock_);
    for (const auto& c : clients_) saved.profiles.push_back(c->client->profile);
    // Taken while the list lock is still held, so no switch or list change falls between reading
    // the two parts.
    std::lock_guard name(active_lock_);
    saved.active = active_;
  }
  // Only the save lock is held during the write, so a slow disk does not block readers of the list
  // or the name.
  if (auto written = write_saved(config_.root, saved); !written) {
    log().warn("hesap listesi kaydedilemedi: {}", written.error().for_log());
  }
}

Result<void> Accounts::switch_to(std::string_view profile) {
  if (config_.fixed) return fail(std::string(texts::CANNOT_SWITCH));
  const auto snapshot = clients();
  if (std::none_of(snapshot.begin(), snapshot.end(), [&](const AccountPtr& c) { return c->client->profile == profile; })) {
    return fail(std::string(texts::NOT_FOUND));
  }
  {
    std::lock_guard lock(active_lock_);
    active_ = std::string(profile);
  }
  // Each client that is not the chosen one sends its background request again, even if it was in
  // the background before.
  for (const auto& c : snapshot) set_client_active(c->client, c->client->profile == profile);
  save();
  proto::json::Writer payload;
  payload.string(profile);
  // The payload is a JSON string, quotes included. A failed save does not hold the event back.
  if (config_.app_handle) config_.app_handle->emit(ACCOUNT_SWITCHED_EVENT, payload.str());
  return {};
}

void Accounts::append(AccountPtr client) {
  std::lock_guard lock(clients_lock_);
  clients_.push_back(std::move(client));
}

void Accounts::remove(std::string_view profile) {
  std::vector<AccountPtr> removed;
  {
    std::lock_guard lock(clients_lock_);
    // Removing b from a, b, c leaves a, c in front and b behind. The removed ones are moved out so
    // that stop() runs after the lock is released.
    const auto gone = std::stable_partition(clients_.begin(), clients_.end(),
                                            [&](const AccountPtr& c) { return c->client->profile != profile; });
    removed.assign(std::make_move_iterator(gone), std::make_move_iterator(clients_.end()));
    clients_.erase(gone, clients_.end());
  }
  // Its tasks hold the client until they end; it goes with the last reference then.
  for (const auto& account : removed) account->client->stop();
}

void set_client_active(const std::shared_ptr<client::Client>& client, bool active) {
  client->active = active;
  if (active) return;
  // The client is a coroutine parameter, not a capture: the coroutine frame then owns a reference,
  // while captures would die with the temporary lambda.
  client::spawn(*client, [](std::shared_ptr<client::Client> c) -> boost::asio::awaitable<void> {
    (void)co_await client::request(*c, proto::request::SetActive{false});
  }(client));
}

}  // namespace lumbrio::accounts
