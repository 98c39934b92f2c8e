// Account commands over the accounts state.
#include "apps/desktop/accounts/account_commands.h"

#include "apps/desktop/accounts/accounts_log.h"
#include "apps/desktop/accounts/profile_names.h"
#include "apps/desktop/accounts/texts.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/secret.h"
#include "proto/json_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

namespace lumbrio::accounts {
namespace fs = std::filesystem;
namespace {

// Turns the accounts state and each account's store into the results of the account commands.
// Listing works on a copy of the client list and writes identity, names and unread count of each
// account as JSON. Adding, discarding and removing finish through Accounts::switch_to, which
// stores the active name, saves and emits the event, so nothing here saves by itself. Discarding
// flags the client and marks its folder before the client leaves the list.
void text_or_null(proto::json::Writer& w, const std::optional<std::string>& text) {
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

// A failed read and a missing value both come out as none, so the list shows null for that field
// instead of failing as a whole.
std::optional<std::string> kv_text(store::Store& store, std::string_view key) {
  auto value = store::kv_get_string(store, key);
  return value ? *value : std::nullopt;
}

// The digest of the own photo's file reference: it changes with the photo.
std::optional<std::string> own_avatar_version(store::Store& store) {
  auto avatar = store::kv_get_avatar(store);
  // Tests the read result, the optional inside it and the pointer inside that, in this order; r
  // can be reached only when all three hold.
  if (!avatar || !*avatar || !**avatar) return std::nullopt;
  return (**avatar)->r.sha256;
}

// Unread messages of conversations that are neither archived nor muted now.
std::int64_t unread_count(store::Store& store, std::int64_t now_ms) {
  auto loaded = store::load_contacts(store);
  if (!loaded) return 0;
  std::int64_t count = 0;
  for (const auto& c : loaded->contacts) {
    // A mute is over at muted_until itself: when now_ms equals it the comparison is false and the
    // conversation counts again.
    if (c.archived || c.muted_until > now_ms) continue;
    count += static_cast<std::int64_t>(c.unread_ids.size());
  }
  // The sum is built in 64 bits and capped at 2147483647, so the number written fits a signed
  // 32-bit integer.
  return std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max());
}

AccountPtr find_client(const std::vector<AccountPtr>& clients, std::string_view profile) {
  const auto it = std::find_if(clients.begin(), clients.end(), [&](const AccountPtr& c) { return c->client->profile == profile; });
  return it == clients.end() ? nullptr : *it;
}

// A name that neither an account nor anything in the root folder has.
std::optional<std::string> free_profile_name(const Accounts& accounts, const std::vector<AccountPtr>& clients) {
  const auto& config = accounts.config();
  // Both bounds are tried, 2 to 99. With the prefix "t-" and "t-hesap-2" taken, the next candidate
  // is "t-hesap-3".
  for (int n = FIRST_ADDED_NUMBER; n <= LAST_ADDED_NUMBER; ++n) {
    std::string name = added_profile(config.prefix, n);
    if (find_client(clients, name)) continue;
    std::error_code ec;
    const auto status = fs::symlink_status(config.root / name, ec);
    // symlink_status looks at a link itself, so even a dangling link takes the name. A missing
    // path may be reported through ec and is the wanted case; after any other error the name
    // counts as taken, since its state is unknown.
    if (fs::exists(status) || (ec && ec != std::errc::no_such_file_or_directory)) continue;
    return name;
  }
  return std::nullopt;
}

}  // namespace

std::string accounts_list(const Accounts& accounts) {
  const std::string active = accounts.active_name();
  const auto clients = accounts.clients();
  // One clock reading serves the whole list, so the mutes of all accounts are judged at the same
  // moment.
  const std::int64_t now = accounts.config().clock->now_ms();
  proto::json::Writer w;
  w.begin_array();
  for (const auto& c : clients) {
    const auto me = client::current_me(*c->client);
    w.begin_object();
    w.key("profile");
    w.string(c->client->profile);
    w.key("registered");
    w.boolean(me.has_value());
    w.key("userId");
    text_or_null(w, me ? std::optional(me->user_id) : std::nullopt);
    w.key("name");
    text_or_null(w, kv_text(*c->client->store, store::kv_keys::NAME));
    w.key("username");
    text_or_null(w, kv_text(*c->client->store, store::kv_keys::USERNAME));
    w.key("avatarVer");
    text_or_null(w, own_avatar_version(*c->client->store));
    w.key("unread");
    w.i64(unread_count(*c->client->store, now));
    w.key("active");
    w.boolean(c->client->profile == active);
    w.end_object();
  }
  w.end_array();
  return std::move(w).take();
}

Result<void> account_switch(Accounts& accounts, std::string_view profile) { return accounts.switch_to(profile); }

Result<std::string> account_add(Accounts& accounts) {
  const auto& config = accounts.config();
  if (config.fixed) return fail(std::string(texts::CANNOT_ADD));
  const auto clients = accounts.clients();
  // Comes before the search for an unregistered account: with six open the call is refused even if
  // one of them has no identity yet.
  if (clients.size() >= MAX_ACCOUNTS) return fail(fmt::format(fmt::runtime(texts::TOO_MANY), MAX_ACCOUNTS));

  // An open account without an identity is activated and returned, so repeated adds before
  // registering do not pile up empty profiles.
  const auto unregistered =
      std::find_if(clients.begin(), clients.end(), [](const AccountPtr& c) { return !client::current_me(*c->client); });
  if (unregistered != clients.end()) {
    if (auto switched = accounts.switch_to((*unregistered)->client->profile); !switched) return switched.error();
    return (*unregistered)->client->profile;
  }

  auto name = free_profile_name(accounts, clients);
  if (!name) return fail(std::string(texts::NO_FREE_NAME));
  auto opened = config.open(config.root / *name, *name);
  if (!opened) return opened.error();
  // The new client starts in the background. It must be appended before the switch, because
  // switch_to looks the name up in the list and would otherwise answer NOT_FOUND.
  set_client_active((*opened)->client, false);
  accounts.append(*opened);
  if (auto switched = accounts.switch_to(*name); !switched) return switched.error();
  return *name;
}

Result<void> account_discard(Accounts& accounts, std::string_view profile) {
  const auto clients = accounts.clients();
  const AccountPtr target = find_client(clients, profile);
  if (!target) return fail(std::string(texts::NOT_FOUND));
  // A registration in flight holds this lock; once the flag is set under it,
  // a registration that was waiting refuses instead of registering.
  auto registering = target->client->register_lock.try_lock();
  // try_lock does not wait, so a registration in flight refuses the discard at once. The identity
  // is read with the lock held, which keeps a registration from slipping in between this test and
  // the flag.
  if (!registering.owns() || client::current_me(*target->client)) return fail(std::string(texts::REGISTERED_STAYS));
  if (clients.size() == 1) return fail(std::string(texts::ONLY_ACCOUNT));
  target->client->discarded = true;
  registering.release();

  // Written while the account is still listed. A failed write is only logged, and the discard goes
  // on without the marker.
  const fs::path marker = accounts.config().root / std::string(profile) / store::LOGOUT_MARKER;
  if (auto written = store::write_private_file(marker, store::as_bytes(LOGOUT_MARKER_CONTENT)); !written) {
    log().warn("çıkış işareti yazılamadı: {}", written.error().for_log());
  }
  return remove_account(accounts, profile);
}

Result<void> remove_account(Accounts& accounts, std::string_view profile) {
  // Removal comes first so that the front of the new list is a remaining profile. If an error is
  // returned after this, the clients have still been stopped and taken off the list.
  accounts.remove(profile);
  const auto remaining = accounts.clients();
  if (remaining.empty()) return fail(std::string(texts::NOT_FOUND));
  return accounts.switch_to(remaining.front()->client->profile);
}

}  // namespace lumbrio::accounts
