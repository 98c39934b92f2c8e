// Each body decodes its arguments, calls one function of the people,
// presence or session feature and encodes what it returns; requests run only
// in the task commands.
#include "apps/desktop/main/bridge/profile_commands.h"

#include "apps/desktop/client/people/own_profile.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/people/username.h"
#include "apps/desktop/client/presence/user_activity.h"
#include "apps/desktop/client/session/registration.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/main/language.h"
#include "apps/desktop/main/tray.h"
#include "proto/json_writer.h"

#include <optional>
#include <string>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace json = proto::json;

// Keeps a missing text apart from an empty one: nullopt is written as null, "" as an empty string.
void text_or_null(json::Writer& w, const std::optional<std::string>& text) {
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

}  // namespace

// Answers an unregistered profile as a normal state, not an error. Registered, userId, deviceId
// and serverUrl all follow from whether me is set, while name, username, about and avatarVer are
// each null on their own account.
asio::awaitable<Answer> app_state(Call& call) {
  const auto profile = co_await client::people::own_profile(*call.client);
  // A reference into the local profile, which therefore has to stay alive and unmoved until the
  // object is written.
  const auto& me = profile.me;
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
  // The connection state has no null form; it is written whether or not an account is registered.
  w.string(profile.conn);
  w.key("about");
  text_or_null(w, profile.about);
  w.key("avatarVer");
  text_or_null(w, profile.avatar_version);
  w.end_object();
  co_return Answer::json(std::move(w).take());
}

// Both arguments are copied into local strings first, so that moving them into the registration
// leaves the call's own arguments intact.
asio::awaitable<Answer> register_profile(Call& call) {
  std::string name = call.args.get<std::string>(0);
  std::string server_url = call.args.get<std::string>(1);
  co_return null_or_error(co_await client::register_account(*call.client, std::move(name), std::move(server_url)));
}

asio::awaitable<Answer> set_name(Call& call) {
  const std::string& name = call.args.get<std::string>(0);
  auto& people = *call.account->people;
  // The about text goes as nullopt, the same value set_profile passes for a field the page left
  // out.
  co_return null_or_error(co_await client::people::set_profile_fields(people, name, std::nullopt));
}

asio::awaitable<Answer> set_profile(Call& call) {
  // A null pointer means the page did not send the field. This way either field can be given
  // without the other.
  const auto* name = call.args.find<std::string>(0);
  const auto* about = call.args.find<std::string>(1);
  auto& people = *call.account->people;
  // Named first: g++ 12 mishandles a conditional's temporaries inside a co_await's arguments.
  std::optional<std::string> new_name;
  std::optional<std::string> new_about;
  // An empty text still counts as given: it fills the optional with "", whereas an absent argument
  // leaves it at nullopt.
  if (name) new_name = *name;
  if (about) new_about = *about;
  co_return null_or_error(
      co_await client::people::set_profile_fields(people, std::move(new_name), std::move(new_about)));
}

// The argument may be absent, in which case nullopt itself is handed on; this body does not turn
// it into an error or an empty name.
asio::awaitable<Answer> set_username(Call& call) {
  auto username = call.args.optional<std::string>(0);
  co_return null_or_error(co_await client::people::set_username(*call.account->people, std::move(username)));
}

asio::awaitable<Answer> lookup(Call& call) {
  // The lookup is wrapped in the general proto::Request type that request_as takes; the template
  // argument names the one response type this command can read.
  proto::Request find = proto::request::Lookup{call.args.get<std::string>(0)};
  auto user = co_await client::request_as<proto::response::User>(*call.client, std::move(find));
  if (!user) co_return Answer::error(user.error().text());
  json::Writer w;
  w.begin_object();
  w.key("userId");
  w.string(user->user_id);
  w.key("username");
  // A user can be found without a user name, so this key may be null while userId is always a
  // string.
  text_or_null(w, user->username);
  w.end_object();
  co_return Answer::json(std::move(w).take());
}

// Passes on the page's flag as it came; the presence feature does the work and its failure becomes
// the answer.
asio::awaitable<Answer> set_active(Call& call) {
  co_return null_or_error(co_await client::presence::set_user_active(*call.account->presence, call.args.get<bool>(0)));
}

// Takes no arguments: it works from the account's presence state alone.
asio::awaitable<Answer> apply_presence(Call& call) {
  co_return null_or_error(co_await client::presence::apply_presence(*call.account->presence));
}

// Failing to rebuild the tray menu changes nothing else.
asio::awaitable<Answer> set_language(Call& call) {
  // Only the exact text "en" gives true; any other, "EN" included, gives false. The language is
  // chosen before tray_menu() builds the menu, because that call is not told the language.
  desktop::choose_language(call.args.get<std::string>(0) == "en");
  (void)call.services.shell->set_tray_menu(desktop::tray_menu());
  co_return Answer::null();
}

}  // namespace lumbrio::bridge
