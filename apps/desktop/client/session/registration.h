// Registration of a new account from an unregistered profile: a new Olm
// identity with signed one-time and fallback keys, the "register" exchange on
// a fresh connection to the chosen server, the account stored, and the same
// connection handed to the connection task, so the first session needs no login.
#pragma once

#include "apps/desktop/client/session/texts.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace lumbrio::client {

class Client;

inline constexpr std::string_view REGISTER_LABEL = "kelvarossa-register-v1";
inline constexpr unsigned REGISTER_ONE_TIME_KEYS = 50;

// What the registration signature covers: label, identity key and signing
// key, joined by line feeds.
std::string registration_signed_text(std::string_view identity_key, std::string_view signing_key);

// The body of the `register` command; both texts are trimmed first. Calls for
// one profile run one after the other, and a profile registers only once.
// Once the account is stored the connection task runs, whatever the rest of
// the first exchange does.
boost::asio::awaitable<Result<>> register_account(Client& client, std::string name, std::string server_url);

}  // namespace lumbrio::client
