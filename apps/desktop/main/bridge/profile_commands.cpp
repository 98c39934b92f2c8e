// Store work goes to the blocking pool; requests run only in the task
// commands. A profile entry that does not open reads as null (with a warning
// naming its key) so the window still starts; nothing overwrites it.
#include "apps/desktop/main/bridge/profile_commands.h"

#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/people/own_avatar.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/presence/presence.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/registration.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/main/language.h"
#include "apps/desktop/main/tray.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/app_dirs.h"
#include "apps/desktop/store/kv.h"
#include "base/text.h"
#include "base/ui_text.h"
#include "proto/json_writer.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace json = proto::json;
namespace fs = std::filesystem;

void text_or_null(json::Writer& w, const std::optional<std::string>& text) {
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

std::optional<std::string> profile_text(client::Client& client, std::string_view key) {
  auto value = store::kv_get_string(*client.store, key);
  if (value) return std::move(*value);
  client::log().warn("profil kaydı okunamadı, boş sayıldı: {}: {}", key, value.error().for_log());
  return std::nullopt;
}

struct StoredProfile {
  std::optional<std::string> name;
  std::optional<std::string> username;
  std::optional<std::string> about;
  std::optional<std::string> avatar_version;
};

// Trimmed, leading "@" dropped, lower-cased by the Unicode root rules (not
// the Turkish ones: "İ" becomes "i̇"); empty means no user name.
std::optional<std::string> normalize_username(std::string_view given) {
  std::string_view text = trim(given);
  while (!text.empty() && text.front() == '@') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

}  // namespace

asio::awaitable<Answer> app_state(Call& call) {
  auto& client = *call.client;
  const auto me = client::current_me(client);
  const StoredProfile profile = co_await net::run_blocking(client.blocking, [&] {
    return StoredProfile{profile_text(client, store::kv_keys::NAME), profile_text(client, store::kv_keys::USERNAME),
                         profile_text(client, store::kv_keys::ABOUT), client::people::own_avatar_version(client)};
  });
  const std::string conn = client.conn_status.with([](const std::string& s) { return s; });

  json::Writer w = json::Writer::secret(512);
  w.begin_object();
  w.key("registered");
  w.boolean(me.has_value());
  w.key("userId");
  text_or_null(w, me ? std::optional(me->user_id) : std::nullopt);
  w.key("deviceId");
  text_or_null(w, me ? std::optional(me->device_id) : std::nullopt);
  w.key("name");
  text_or_null(w, profile.name);
  w.key("username");
  text_or_null(w, profile.username);
  w.key("serverUrl");
  text_or_null(w, me ? std::optional(me->server_url) : std::nullopt);
  w.key("conn");
  w.string(conn);
  w.key("about");
  text_or_null(w, profile.about);
  w.key("avatarVer");
  text_or_null(w, profile.avatar_version);
  w.end_object();
  co_return Answer::json(std::move(w).take());
}

asio::awaitable<Answer> register_profile(Call& call) {
  std::string name = call.args.get<std::string>(0);
  std::string server_url = call.args.get<std::string>(1);
  co_return null_or_error(co_await client::register_account(*call.client, std::move(name), std::move(server_url)));
}

asio::awaitable<Answer> set_name(Call& call) {
  const std::string& name = call.args.get<std::string>(0);
  auto& people = *call.account->people;
  co_return null_or_error(co_await client::people::set_profile_fields(people, name, std::nullopt));
}

asio::awaitable<Answer> set_profile(Call& call) {
  const auto* name = call.args.find<std::string>(0);
  const auto* about = call.args.find<std::string>(1);
  auto& people = *call.account->people;
  // Named first: g++ 12 mishandles a conditional's temporaries inside a co_await's arguments.
  std::optional<std::string> new_name;
  std::optional<std::string> new_about;
  if (name) new_name = *name;
  if (about) new_about = *about;
  co_return null_or_error(
      co_await client::people::set_profile_fields(people, std::move(new_name), std::move(new_about)));
}

// One change at a time per account, from the request to the store, so the
// stored name is the last one the server accepted.
asio::awaitable<Answer> set_username(Call& call) {
  const auto* given = call.args.find<std::string>(0);
  const std::optional<std::string> username = given ? normalize_username(*given) : std::nullopt;
  auto& client = *call.client;
  auto guard = co_await call.account->people->username_lock.lock();
  proto::Request change = proto::request::SetUsername{username};
  auto answer = co_await client::request(client, std::move(change));
  if (!answer) co_return Answer::error(answer.error().text());
  co_return null_or_error(co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    if (username) return store::kv_set_string(*client.store, store::kv_keys::USERNAME, *username);
    std::string null = "null";
    return store::kv_put_json(*client.store, store::kv_keys::USERNAME, null);
  }));
}

asio::awaitable<Answer> lookup(Call& call) {
  proto::Request find = proto::request::Lookup{call.args.get<std::string>(0)};
  auto user = co_await client::request_as<proto::response::User>(*call.client, std::move(find));
  if (!user) co_return Answer::error(user.error().text());
  json::Writer w;
  w.begin_object();
  w.key("userId");
  w.string(user->user_id);
  w.key("username");
  text_or_null(w, user->username);
  w.end_object();
  co_return Answer::json(std::move(w).take());
}

// Unreadable settings count as sharing off: nothing is reported then.
asio::awaitable<Answer> set_active(Call& call) {
  const bool active = call.args.get<bool>(0);
  auto& client = *call.client;
  call.account->presence->user_active = active;
  if (!client::is_online(client)) co_return Answer::null();
  const bool sharing = co_await net::run_blocking(
      client.blocking, [&] { return client::people::account_settings(client).share_presence; });
  if (!sharing) co_return Answer::null();
  proto::Request report = proto::request::SetActive{active};
  co_return null_or_error(co_await client::request(client, std::move(report)));
}

asio::awaitable<Answer> apply_presence(Call& call) {
  if (auto sent = co_await client::presence::send_presence(*call.account->presence); !sent)
    co_return Answer::error(sent.error().text());
  co_return null_or_error(co_await client::people::reset_profile_sent(*call.account->people));
}

// The file lets the next start use the language before the page has loaded;
// failing to write it, or to rebuild the tray menu, changes nothing else.
asio::awaitable<Answer> set_language(Call& call) {
  const bool english = call.args.get<std::string>(0) == "en";
  set_english_ui(english);
  auto roaming = store::roaming_app_data_dir();
  const auto file = desktop::language_file_path(roaming ? std::optional(*roaming) : std::nullopt);
  if (file) {
    std::error_code ec;
    fs::create_directories(file->parent_path(), ec);
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    out << (english ? "en" : "tr");
  }
  (void)call.services.shell->set_tray_menu(desktop::tray_menu());
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
