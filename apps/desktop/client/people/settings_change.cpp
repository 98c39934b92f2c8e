/*
 * Each call does its store work in a single blocking step. A save loads the old record, checks the
 * new one against it, writes it, and only then compares the two, so a failure on the way returns
 * an error and no comparison.
 */
#include "apps/desktop/client/people/settings_change.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/settings.h"
#include "apps/desktop/store/settings_rules.h"
#include "proto/json_codec.h"

namespace lumbrio::client::people {
namespace {

bool rule_changed(const store::PrivacyRule& before, const store::PrivacyRule& after) {
  return proto::json::to_json(before) != proto::json::to_json(after);
}

}  // namespace

boost::asio::awaitable<Result<std::string>> settings_json(Client& client) {
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<std::string> {
    auto settings = store::read_settings_record(*client.store);
    if (!settings) return settings.error();
    return settings->serialize();
  });
}

PrivacyChanged privacy_changed(const store::Settings& before, const store::Settings& after) {
  PrivacyChanged changed;
  changed.presence = rule_changed(before.privacy.presence, after.privacy.presence);
  // A changed presence rule sets both flags; a change to just the messages, calls or groups rule
  // sets neither.
  changed.seen = changed.presence || rule_changed(before.privacy.photo, after.privacy.photo) ||
                 rule_changed(before.privacy.about, after.privacy.about);
  return changed;
}

boost::asio::awaitable<Result<PrivacyChanged>> save_settings(Client& client, store::Settings next) {
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<PrivacyChanged> {
    auto old = store::read_settings_record(*client.store);
    if (!old) return old.error();
    // Must come before the write: a refused `next` leaves the stored record as it was.
    if (auto checked = store::check_settings(next, *old); !checked) return checked.error();
    if (auto put = store::write_settings_record(*client.store, next); !put) return put.error();
    // `old` was read before the write, so it still holds the rules that were replaced.
    return privacy_changed(*old, next);
  });
}

}  // namespace lumbrio::client::people
