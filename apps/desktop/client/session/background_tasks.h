// Short tasks the incoming-envelope handler starts without awaiting them, so
// that downloads and sends never hold up the ordered handling of envelopes.
// Each keeps the Client alive until it ends; failures only reach the log.
#pragma once

#include <memory>
#include <string>

namespace lumbrio::client {

class Client;

void story_download_task(std::shared_ptr<Client> client, std::string story_id);
// For an incoming photo that is fetched at once.
void attachment_download_task(std::shared_ptr<Client> client, std::string message_id);
// After a profile with a new photo was stored.
void avatar_download_task(std::shared_ptr<Client> client, std::string conv_id);
// After a profile carrying a presence token arrived; errors are dropped.
void presence_task(std::shared_ptr<Client> client);
// Tells the caller's device that a call was refused under the privacy rule for
// calls; the outcome is dropped.
void deliver_task(std::shared_ptr<Client> client, std::string user_id, std::string device_id, std::string call_id);

}  // namespace lumbrio::client
