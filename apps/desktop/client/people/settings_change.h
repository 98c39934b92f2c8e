// Reading and writing the account's settings record for the page. The record
// is never cached: every use reads it again. A write is checked against the
// stored record before anything is stored, and tells which privacy rules it
// changed, so what contacts were sent can be brought in line.
#pragma once

#include "apps/desktop/store/settings_record.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

// The stored record as its JSON text.
boost::asio::awaitable<Result<std::string>> settings_json(Client& client);

struct PrivacyChanged {
  bool presence = false;
  bool seen = false;  // what contacts see: the presence, photo or about rule
};

// Rules compare by their JSON text, so a reordered list counts as a change.
PrivacyChanged privacy_changed(const store::Settings& before, const store::Settings& after);

// Stores `next` once the checks against the stored record pass.
boost::asio::awaitable<Result<PrivacyChanged>> save_settings(Client& client, store::Settings next);

}  // namespace lumbrio::client::people
