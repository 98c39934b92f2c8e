// What the layers above the session do for it: the devices, messaging,
// presence and media. The account object answers these (client/account/);
// every default does nothing and succeeds.
#pragma once

#include "base/result.h"
#include "proto/call_signal.h"
#include "proto/presence.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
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

  // Devices. `remaining`: the server's count of this device's one-time keys.
  virtual boost::asio::awaitable<void> top_up_keys(Client& client, std::uint32_t remaining);

  // Messaging.
  virtual boost::asio::awaitable<void> flush_outbox(Client& client);
  virtual boost::asio::awaitable<void> finish_send(Client& client, std::string message_id);
  // Started once per account at open; runs for the rest of the process.
  virtual boost::asio::awaitable<void> run_housekeeping(std::shared_ptr<Client> client);

  // Presence, profiles and calls.
  virtual boost::asio::awaitable<Result<>> send_presence(Client& client);
  // Called inside the receive loop: must not wait on anything.
  virtual void on_presence(Client& client, const proto::PresenceInfo& info);
  // A call signal to the peer's devices (`device`: that one alone), at once;
  // the number of devices the server reports as reached.
  virtual boost::asio::awaitable<Result<std::uint32_t>> send_to_peer(Client& client, std::string peer,
                                                                     std::optional<std::string> device,
                                                                     std::string call_id, proto::CallSignal signal);
  // The photo a contact's or group's record names, into the files folder.
  virtual boost::asio::awaitable<Result<>> download_contact_avatar(Client& client, std::string id);

  // Front end: announces a stored change of a conversation's record.
  virtual void emit_contact(Client& client, const store::Contact& contact);

  // Stories: fetches a story's media when it is not here yet.
  virtual boost::asio::awaitable<Result<>> download_story_media(Client& client, std::string story_id);

  // Media. Fetches a message's attachment into the files folder.
  virtual boost::asio::awaitable<Result<>> download_attachment(Client& client, std::string message_id);
  // After an account box was installed: attachments whose file is missing are
  // marked as not local. Blocking; runs during the open.
  virtual void scan_missing_files(Client& client);
};

}  // namespace lumbrio::client
