// What the messaging, presence and media subsystems do for the server session
// and the background tasks. Until they exist every hook does nothing and
// succeeds; they override what they take over.
#pragma once

#include "proto/envelope.h"
#include "proto/payload.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::store {
struct Contact;
}

namespace lumbrio::client {

class Client;

class ClientHooks {
 public:
  virtual ~ClientHooks() = default;

  // Messaging.
  virtual boost::asio::awaitable<void> flush_outbox(Client& client);
  virtual boost::asio::awaitable<void> finish_send(Client& client, std::string message_id);
  // Started once per account at open; runs for the rest of the process.
  virtual boost::asio::awaitable<void> run_housekeeping(std::shared_ptr<Client> client);

  // Presence, profiles and calls.
  virtual boost::asio::awaitable<Result<>> send_presence(Client& client);
  // Called inside the receive loop: must not wait on anything.
  virtual void on_presence(Client& client, const proto::PresenceInfo& info);
  // The number of devices reached.
  virtual boost::asio::awaitable<Result<std::uint32_t>> send_to_peer(Client& client, std::string user_id,
                                                                     proto::Payload payload,
                                                                     std::optional<std::string> device_id);
  virtual boost::asio::awaitable<Result<>> download_story_media(Client& client, std::string story_id);
  virtual boost::asio::awaitable<Result<>> download_contact_avatar(Client& client, std::string conv_id);

  // Front end: announces a stored change of a conversation's record.
  virtual void emit_contact(Client& client, const store::Contact& contact);

  // Media.
  virtual boost::asio::awaitable<Result<>> download_attachment(Client& client, std::string message_id);
  // After an account box was installed: attachments whose file is missing are
  // marked as not local. Blocking; runs during the open.
  virtual void scan_missing_files(Client& client);
};

}  // namespace lumbrio::client
