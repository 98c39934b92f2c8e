// The commands of the active account's own profile and state: what the
// onboarding and settings screens read, registration, name, user name,
// about text, presence, and the interface language.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> app_state(Call& call);
boost::asio::awaitable<Answer> register_profile(Call& call);
boost::asio::awaitable<Answer> set_name(Call& call);
boost::asio::awaitable<Answer> set_profile(Call& call);
boost::asio::awaitable<Answer> set_username(Call& call);
boost::asio::awaitable<Answer> lookup(Call& call);
boost::asio::awaitable<Answer> set_active(Call& call);
boost::asio::awaitable<Answer> apply_presence(Call& call);
boost::asio::awaitable<Answer> set_language(Call& call);

}  // namespace lumbrio::bridge
