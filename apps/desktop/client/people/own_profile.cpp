/*
 * Builds the snapshot in three steps: the identity is read first, the stored texts and the photo's
 * version follow in one blocking step, and the connection text is copied last. An entry that is
 * missing or can't be read leaves its text field empty, so neither case stops the others from
 * being filled.
 */
#include "apps/desktop/client/people/own_profile.h"

#include "apps/desktop/client/people/own_avatar.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"

namespace lumbrio::client::people {
namespace {

// An absent entry and one that failed to read both come back as none; only the failure leaves a
// warning.
std::optional<std::string> profile_text(Client& client, std::string_view key) {
  auto value = store::kv_get_string(*client.store, key);
  if (value) return std::move(*value);
  log().warn("profil kaydı okunamadı, boş sayıldı: {}: {}", key, value.error().for_log());
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<OwnProfile> own_profile(Client& client) {
  auto me = current_me(client);
  OwnProfile profile = co_await net::run_blocking(client.blocking, [&] {
    return OwnProfile{.me = std::nullopt,
                      .name = profile_text(client, store::kv_keys::NAME),
                      .username = profile_text(client, store::kv_keys::USERNAME),
                      .about = profile_text(client, store::kv_keys::ABOUT),
                      .avatar_version = own_avatar_version(client),
                      .conn = {}};
  });
  profile.me = std::move(me);
  // The lambda returns a copy, so the profile never refers to the shared string.
  profile.conn = client.conn_status.with([](const std::string& s) { return s; });
  co_return profile;
}

}  // namespace lumbrio::client::people
