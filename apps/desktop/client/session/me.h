// The account's identity (`Me`), kept sealed under kv "me"; a profile without
// it has not registered yet. Its field table: me_json.h.
#pragma once

#include "apps/desktop/client/session/texts.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {

class Client;

struct Me {
  std::string user_id;
  std::string device_id;   // as the server assigned it
  std::string server_url;  // address or "|"-separated list, with its pin
  friend bool operator==(const Me&, const Me&) = default;
};

// A copy of the identity; none before registration.
std::optional<Me> current_me(const Client& client);

}  // namespace lumbrio::client
