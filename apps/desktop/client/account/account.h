// One account as the program holds it: its `Client` (the server session) and
// the state of every feature above the session.
//
// Rule of this layer: features never add fields to `Client`. A feature's state
// (its locks, throttles, in-flight sets) lives in its own object, owned here
// and reached through this object; a feature reaches another only through
// that one's public header. This folder is the only place that wires features
// into the session's hooks (`AccountHooks`) and its envelope handling.
#pragma once

#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/client/incoming/incoming.h"
#include "apps/desktop/client/media/media_state.h"
#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/client/people/people.h"
#include "apps/desktop/client/presence/presence.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/client/stories/stories.h"

#include <functional>
#include <memory>

namespace lumbrio::client {

struct Account {
  std::shared_ptr<Client> client;
  std::shared_ptr<Devices> devices;
  // One field per feature state; each is built before any task of the account.
  std::shared_ptr<messaging::Messaging> messaging;
  std::shared_ptr<media::MediaState> media;
  std::shared_ptr<people::People> people;
  std::shared_ptr<groups::Groups> groups;
  std::shared_ptr<calls::CallsState> calls;
  std::shared_ptr<stories::Stories> stories;
  std::shared_ptr<incoming::Incoming> incoming;
  std::shared_ptr<scheduled::Schedules> schedules;
  std::shared_ptr<presence::Presence> presence;
  std::shared_ptr<stickers::Stickers> stickers;
  std::shared_ptr<EnvelopeHandler> envelope_handler;
};

// The features' hooks (MessagingHooks derives from it): they reach the
// account's feature states through a weak link, since the account owns the
// Client, which owns its hooks. Hence one object per account; hooks given by
// tests that are not FeatureHooks are left unwired.
class FeatureHooks : public ClientHooks {
 public:
  // Set once by the open, before any task of the account starts.
  void wire(std::weak_ptr<Account> account) { account_ = std::move(account); }

 protected:
  // Null once the account is gone (a task outliving it then does nothing).
  std::shared_ptr<Account> account() const { return account_.lock(); }

 private:
  std::weak_ptr<Account> account_;
};

// Builds the handler of incoming envelopes over the account's devices.
using MakeEnvelopeHandler = std::function<std::shared_ptr<EnvelopeHandler>(const std::shared_ptr<Devices>&)>;

// The session's hooks as the account answers them: the devices' own, then
// what the features supply (`features`; MessagingHooks when none are given).
class AccountHooks final : public ClientHooks {
 public:
  explicit AccountHooks(std::shared_ptr<ClientHooks> features);
  // Set once, before any task of the account starts; wires the features too.
  void wire(const std::shared_ptr<Account>& account);

  boost::asio::awaitable<void> top_up_keys(Client& client, std::uint32_t remaining) override;
  boost::asio::awaitable<void> flush_outbox(Client& client) override;
  boost::asio::awaitable<void> finish_send(Client& client, std::string message_id) override;
  boost::asio::awaitable<void> run_housekeeping(std::shared_ptr<Client> client) override;
  boost::asio::awaitable<Result<>> send_presence(Client& client) override;
  void on_presence(Client& client, const proto::PresenceInfo& info) override;
  boost::asio::awaitable<Result<std::uint32_t>> send_to_peer(Client& client, std::string peer,
                                                             std::optional<std::string> device, std::string call_id,
                                                             proto::CallSignal signal) override;
  boost::asio::awaitable<Result<>> download_contact_avatar(Client& client, std::string id) override;
  void emit_contact(Client& client, const store::Contact& contact) override;
  void scan_missing_files(Client& client) override;
  boost::asio::awaitable<Result<>> download_story_media(Client& client, std::string story_id) override;
  boost::asio::awaitable<Result<>> download_attachment(Client& client, std::string message_id) override;

 private:
  std::shared_ptr<ClientHooks> features_;
  std::weak_ptr<Account> account_;
};

}  // namespace lumbrio::client
