// The second half of opening a profile, on top of the store's own open. Every
// read here runs before any task of the account exists.
#include "apps/desktop/client/account/open_account.h"

#include "apps/desktop/client/incoming/incoming_handler.h"
#include "apps/desktop/client/messaging/unqueued_sends.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/connection_task.h"
#include "apps/desktop/client/session/envelope_queue.h"
#include "apps/desktop/client/session/me_json.h"
#include "apps/desktop/client/session/olm_saving.h"
#include "apps/desktop/store/app_dirs.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/handled_envelopes.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/trust_repair.h"
#include "apps/desktop/store/typed_record.h"
#include "base/secret_bytes.h"

namespace lumbrio::client {

namespace {

static_assert(store::HANDLED_ENVELOPES_KEPT <= SEEN_ENVELOPES, "every stored id fits the memory of recent ones");

// The devices of every contact under the contact's id, then the own devices
// under the own user id.
Result<DeviceCache> load_device_cache(store::Store& store, const std::optional<Me>& me) {
  DeviceCache cache;
  auto contacts = store::load_contacts(store);
  if (!contacts) return contacts.error();
  for (const auto& contact : contacts->contacts) cache.put_all(contact.user_id, contact.devices);
  // A damaged row is skipped, never rewritten, so nothing of it is lost.
  for (const auto& tag : contacts->unreadable_tags) log().warn("sohbet kaydı okunamadı, atlandı: {}", tag);

  auto own = store::kv_get_bytes(store, store::kv_keys::OWN_DEVICES);
  if (!own) return own.error();
  if (*own) {
    auto devices = proto::read_device_list(store::as_text((*own)->span()));
    if (!devices) return devices.error();
    // Without an identity there is no user to list them under.
    if (me) cache.put_all(me->user_id, *devices);
  }
  return cache;
}

}  // namespace

Result<std::shared_ptr<Account>> open_account(ClientEnv env, const std::filesystem::path& folder,
                                              std::string_view profile, store::CredentialStore& credentials,
                                              MakeEnvelopeHandler make_handler) {
  auto opened = store::open_profile_store(folder, profile, credentials, *env.random);
  if (!opened) return opened.error();
  store::Store& st = *opened->store;

  auto me = store::kv_get<Me>(st, store::kv_keys::ME);
  if (!me) return me.error();
  auto account_pickle = store::kv_get_string(st, store::kv_keys::ACCOUNT);
  if (!account_pickle) return account_pickle.error();

  std::optional<e2ee::E2eeState> olm;
  if (*me && *account_pickle) {
    auto restored = restore_olm_state(st, **account_pickle, *env.random);
    if (!restored) return restored.error();
    olm = std::move(*restored);
  }
  if (*account_pickle) wipe(**account_pickle);

  auto cache = load_device_cache(st, *me);
  if (!cache) return cache.error();
  auto handled = store::load_handled_envelopes(st);
  if (!handled) return handled.error();
  if (auto repaired = store::repair_trust_once(st); !repaired) return repaired.error();
  // Nothing is sending yet: what still says "sending" without a row or an upload never will.
  if (auto swept = messaging::fail_unqueued_sends(st); !swept)
    log().warn("yarıda kalan gönderimler taranamadı: {}", swept.error().for_log());
  else if (*swept > 0)
    log().info("yarıda kalan {} gönderim başarısız sayıldı", *swept);

  const bool registered = me->has_value();
  auto hooks = std::make_shared<AccountHooks>(std::move(env.hooks));
  env.hooks = hooks;
  auto account = std::make_shared<Account>();
  account->client = std::make_shared<Client>(std::move(env), Client::Parts{
                                                                 .profile_dir = folder,
                                                                 .profile = std::string(profile),
                                                                 .store = std::move(opened->store),
                                                                 .e2ee = std::move(olm),
                                                                 .me = std::move(*me),
                                                             });
  auto& client = account->client;
  // Envelopes whose keys the stored sessions spent: should they come again
  // (their acknowledgement lost), they are known, not decrypted.
  client->recent_envelope_ids.with([&](RecentIds& seen) {
    for (const auto& id : *handled) seen.insert(id);
  });
  account->devices = std::make_shared<Devices>(client, std::move(*cache));
  account->messaging = std::make_shared<messaging::Messaging>(account->devices);
  account->media = std::make_shared<media::MediaState>();
  account->people = std::make_shared<people::People>(account->devices);
  account->groups = std::make_shared<groups::Groups>(account->people);
  account->calls = std::make_shared<calls::CallsState>();
  account->stories = std::make_shared<stories::Stories>(account->devices);
  account->incoming = std::make_shared<incoming::Incoming>(account->messaging);
  account->schedules = std::make_shared<scheduled::Schedules>(*client);
  account->incoming->schedules = account->schedules;
  account->presence = std::make_shared<presence::Presence>(account->people);
  account->incoming->groups = account->groups;
  account->incoming->stories = account->stories;
  account->incoming->presence = account->presence;
  account->incoming->calls = account->calls;
  account->incoming->media = account->media;
  account->stickers = std::make_shared<stickers::Stickers>();
  // Wired before any task of the account starts.
  hooks->wire(account);
  if (make_handler) account->envelope_handler = make_handler(account->devices);
  // The envelope task calls it for every envelope: never without one.
  if (!account->envelope_handler) account->envelope_handler = incoming::make_incoming_handler(account->incoming);

  if (opened->box_installed) {
    auto flagged = store::kv_set_bool(*client->store, store::kv_keys::UNPARK_PENDING, true);
    if (!flagged) return flagged.error();
    client->hooks->scan_missing_files(*client);
  }
  store::remove_plain_copies();

  spawn(*client, run_envelope_queue(client, account->envelope_handler));
  spawn(*client, client->hooks->run_housekeeping(client));
  if (registered) spawn(*client, run_connection(client, std::nullopt));
  return account;
}

}  // namespace lumbrio::client
