// The account's answers to the session's hooks: key top-ups go to the
// devices, everything else to the features.
#include "apps/desktop/client/account/account.h"

#include "apps/desktop/client/account/messaging_hooks.h"
#include "apps/desktop/client/devices/key_upload.h"

namespace lumbrio::client {

namespace asio = boost::asio;

// Null `features` are replaced by MessagingHooks, so features_ is set from here on and the
// forwarding methods below call it without a check.
AccountHooks::AccountHooks(std::shared_ptr<ClientHooks> features)
    : features_(features ? std::move(features) : std::make_shared<MessagingHooks>()) {}

// Hooks that are not FeatureHooks fail the cast and are passed over without an error. Until this
// has run account_ is empty, and a top-up ends without uploading.
void AccountHooks::wire(const std::shared_ptr<Account>& account) {
  account_ = account;
  if (auto features = std::dynamic_pointer_cast<FeatureHooks>(features_)) features->wire(account);
}

// The Client argument is unused: the devices come from the wired account. Once that account is
// gone the task completes normally, so the caller can't tell it from a finished top-up.
asio::awaitable<void> AccountHooks::top_up_keys(Client&, std::uint32_t remaining) {
  // Held for the whole top-up, which may outlast the caller's reference.
  if (auto account = account_.lock()) co_await upload_keys(*account->devices, remaining);
}

// This is a plain function, not a coroutine: it hands on the feature's own awaitable, so `client`
// must live until that one has finished, not just until this returns.
asio::awaitable<void> AccountHooks::flush_outbox(Client& client) { return features_->flush_outbox(client); }

// The id is moved into the feature's by-value parameter, so a coroutine there keeps it in its own
// frame after this function has returned.
asio::awaitable<void> AccountHooks::finish_send(Client& client, std::string message_id) {
  return features_->finish_send(client, std::move(message_id));
}

asio::awaitable<void> AccountHooks::run_housekeeping(std::shared_ptr<Client> client) {
  return features_->run_housekeeping(std::move(client));
}

asio::awaitable<Result<>> AccountHooks::send_presence(Client& client) { return features_->send_presence(client); }

void AccountHooks::on_presence(Client& client, const proto::PresenceInfo& info) {
  features_->on_presence(client, info);
}

// The feature's result, a count or an error, reaches the session unchanged.
asio::awaitable<Result<std::uint32_t>> AccountHooks::send_to_peer(Client& client, std::string peer,
                                                                  std::optional<std::string> device,
                                                                  std::string call_id, proto::CallSignal signal) {
  return features_->send_to_peer(client, std::move(peer), std::move(device), std::move(call_id), std::move(signal));
}

asio::awaitable<Result<>> AccountHooks::download_contact_avatar(Client& client, std::string id) {
  return features_->download_contact_avatar(client, std::move(id));
}

void AccountHooks::emit_contact(Client& client, const store::Contact& contact) {
  features_->emit_contact(client, contact);
}

void AccountHooks::scan_missing_files(Client& client) { features_->scan_missing_files(client); }

asio::awaitable<Result<>> AccountHooks::download_attachment(Client& client, std::string message_id) {
  return features_->download_attachment(client, std::move(message_id));
}

asio::awaitable<Result<>> AccountHooks::download_story_media(Client& client, std::string story_id) {
  return features_->download_story_media(client, std::move(story_id));
}

}  // namespace lumbrio::client
