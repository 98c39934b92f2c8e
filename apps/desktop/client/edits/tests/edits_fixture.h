// An offline account with helpers for stored messages, groups and the
// outbox rows that the edits queue.
#pragma once

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/outbox.h"
#include "proto/group_access.h"
#include "proto/payload.h"

#include <string>
#include <utility>
#include <vector>

namespace lumbrio::client::testing {

inline const std::string PEER = "u-peer";
// This must satisfy is_group_id, as message() relies on that to decide whether a received message
// gets a sender.
inline const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

class EditsTest : public OfflineAccountTest {
 protected:
  messaging::Messaging& messaging() { return *account(*client_).messaging; }

  // Builds the record without storing it, so a test can alter it before calling save. The sender
  // is filled only for received group messages and stays unset in a one-to-one chat.
  store::ChatMessage message(const std::string& id, const std::string& conv, bool from_me, std::int64_t ts = 10) {
    store::ChatMessage m;
    m.id = id;
    m.conv = conv;
    m.from_me = from_me;
    m.body = "body " + id;
    m.ts = ts;
    m.status = from_me ? "sent" : "received";
    if (!from_me && proto::is_group_id(conv)) m.sender = PEER;
    return m;
  }
  // A missing message comes back as none; the read itself has to succeed, since the Result is
  // opened without a check.
  std::optional<store::ChatMessage> stored(const std::string& id) { return *store::load_message(store(), id); }
  std::vector<std::pair<std::string, store::OutboxItem>> rows() { return store::outbox_load(store())->items; }

  static proto::GroupMember member(const std::string& user, bool admin = false) {
    proto::GroupMember m;
    m.user = user;
    m.admin = admin;
    return m;
  }
  // The contact is saved under the fixed GROUP id, so a second call in a test replaces the member
  // list.
  void group(std::vector<proto::GroupMember> members, bool left = false) {
    store::Contact c;
    c.user_id = GROUP;
    c.group.emplace();
    c.group->state.id = GROUP;
    c.group->state.members = std::move(members);
    c.group->left = left;
    save(c);
  }
  // Counts what is logged at this moment and does not wait, so it suits events sent before the
  // tested call returned.
  std::size_t events_named(std::string_view name) {
    const auto all = events_->log.entries();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const Event& e) { return e.name == name; }));
  }
};

}  // namespace lumbrio::client::testing
