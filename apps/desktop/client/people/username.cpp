/*
 * Brings a typed name into its stored form and changes it in two steps: the server is asked first,
 * and only an accepted name reaches the store. A lock held across both steps keeps concurrent
 * changes in order.
 */
#include "apps/desktop/client/people/username.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"
#include "base/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumbrio::client::people {

std::optional<std::string> normalize_username(std::string_view given) {
  std::string_view text = trim(given);
  while (!text.empty() && text.front() == '@') text.remove_prefix(1);
  // Checked after the "@"s are gone, so "@" alone also means no name.
  if (text.empty()) return std::nullopt;
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

boost::asio::awaitable<Result<void>> set_username(People& people, std::optional<std::string> given) {
  const std::optional<std::string> username = given ? normalize_username(*given) : std::nullopt;
  Client& client = people.client();
  const auto held = co_await people.username_lock.lock();
  proto::Request change = proto::request::SetUsername{username};
  auto answer = co_await request(client, std::move(change));
  // Returns before the store is touched, so a refusal keeps the old name.
  if (!answer) co_return answer.error();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    if (username) return store::kv_set_string(*client.store, store::kv_keys::USERNAME, *username);
    // Dropping the name writes a JSON null under the key instead of deleting it.
    std::string null = "null";
    return store::kv_put_json(*client.store, store::kv_keys::USERNAME, null);
  });
}

}  // namespace lumbrio::client::people
