// Both commands go to the blocking pool for the store and come back to the
// serial lane; the record is never cached, every use reads it again. A write
// is checked against the stored record before anything is stored.
#include "apps/desktop/main/bridge/settings_commands.h"

#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/settings.h"
#include "apps/desktop/store/settings_record.h"
#include "apps/desktop/store/settings_rules.h"
#include "proto/json_codec.h"

namespace lumbrio::bridge {
namespace {

// Rules compare by their JSON text, so a reordered list counts as a change.
bool rule_changed(const store::PrivacyRule& before, const store::PrivacyRule& after) {
  return proto::json::to_json(before) != proto::json::to_json(after);
}

}  // namespace

boost::asio::awaitable<Answer> get_settings(Call& call) {
  auto& client = *call.client;
  auto json = co_await net::run_blocking(client.blocking, [&]() -> Result<std::string> {
    auto settings = store::read_settings_record(*client.store);
    if (!settings) return settings.error();
    return settings->serialize();
  });
  if (!json) co_return Answer::error(json.error().text());
  co_return Answer::json(std::move(*json));
}

boost::asio::awaitable<Answer> set_settings(Call& call) {
  const auto& next = call.args.get<store::Settings>(0);
  auto& client = *call.client;
  auto before = co_await net::run_blocking(client.blocking, [&]() -> Result<store::Settings> {
    auto old = store::read_settings_record(*client.store);
    if (!old) return old.error();
    if (auto checked = store::check_settings(next, *old); !checked) return checked.error();
    if (auto put = store::write_settings_record(*client.store, next); !put) return put.error();
    return old;
  });
  if (!before) co_return Answer::error(before.error().text());

  const bool presence = rule_changed(before->privacy.presence, next.privacy.presence);
  const bool seen = presence || rule_changed(before->privacy.photo, next.privacy.photo) ||
                    rule_changed(before->privacy.about, next.privacy.about);
  if (seen && call.services.privacy_change) {
    call.after_answer = [work = call.services.privacy_change, account = call.account, presence] {
      work(account, presence);
    };
  }
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
