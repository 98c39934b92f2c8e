// Stored rows that do not open are skipped by the lists that meet them,
// never rewritten, so nothing of them is lost; each is logged once per run
// and profile, however often it is listed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client {

class Client;

// `text` has one "{}" for the row's key.
void log_skipped(std::string_view text, const Client& client, const std::vector<std::string>& keys);

}  // namespace lumbrio::client
