// What the features above the session do for it, for an account opened
// without hooks of its own (tests bring theirs). Each feature adds its
// overrides here; the rest keep the session's no-op defaults.
#pragma once

#include "apps/desktop/client/account/account.h"

namespace lumbrio::client {

class MessagingHooks : public FeatureHooks {
 public:
  boost::asio::awaitable<void> flush_outbox(Client& client) override;
  boost::asio::awaitable<void> finish_send(Client& client, std::string message_id) override;
  boost::asio::awaitable<void> run_housekeeping(std::shared_ptr<Client> client) override;
  void scan_missing_files(Client& client) override;
  boost::asio::awaitable<Result<std::uint32_t>> send_to_peer(Client& client, std::string peer,
                                                             std::optional<std::string> device, std::string call_id,
                                                             proto::CallSignal signal) override;
  boost::asio::awaitable<Result<>> download_contact_avatar(Client& client, std::string id) override;
  void emit_contact(Client& client, const store::Contact& contact) override;
  boost::asio::awaitable<Result<>> download_story_media(Client& client, std::string story_id) override;
  boost::asio::awaitable<Result<>> download_attachment(Client& client, std::string message_id) override;
  boost::asio::awaitable<Result<>> send_presence(Client& client) override;
  void on_presence(Client& client, const proto::PresenceInfo& info) override;
};

}  // namespace lumbrio::client
