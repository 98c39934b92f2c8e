// An offline account holding groups, with a notifier that records what it is
// asked to show; group states are written straight into its store.
#pragma once

#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/session/notifier.h"
#include "apps/desktop/store/outbox.h"
#include "proto/group.h"

#include <string>
#include <utility>
#include <vector>

namespace lumbrio::client::testing {

class RecordingNotifier final : public Notifier {
 public:
  void notify_for_account(Client&, std::string_view title, std::string_view body, NoticeKind) override {
    // The views may end with the call, so both are copied. The account and the kind of notice
    // aren't recorded.
    shown.add({std::string(title), std::string(body)});
  }
  Notebook<std::pair<std::string, std::string>> shown;
};

// The form matters: the patch tests put this id among users to add and expect it to be skipped as
// a group id.
inline const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

inline proto::GroupMember member(std::string user, bool admin = false) {
  // Rights, title and mute keep their defaults. An admin without a rights object has all rights.
  proto::GroupMember m;
  m.user = std::move(user);
  m.admin = admin;
  return m;
}

class GroupTest : public ClientTest {
 protected:
  GroupTest() : me_(register_offline("a")) {
    // Set before the client is opened, so that the account runs with the recorder from the start.
    // Registration comes earlier still, in the initializer, as open() needs a registered account.
    notifier_ = notified_;
    client_ = open("a");
  }

  groups::Groups& groups() { return *account(*client_).groups; }
  store::Store& store() { return *client_->store; }
  const std::string& me() const { return me_.user_id; }

  // A group the user created with `others` as plain members, at version 1.
  proto::GroupState group_of(const std::vector<std::string>& others) const {
    proto::GroupState s;
    s.id = GROUP;
    s.name = "Grup";
    s.version = 1;
    s.created_by = me();
    // The user comes first, so members[1] is the first of `others`; tests index by that.
    s.members.push_back(member(me(), true));
    for (const auto& o : others) s.members.push_back(member(o));
    return s;
  }
  void keep(const proto::GroupState& state, std::vector<store::JoinReq> requests = {}) {
    store::Contact c;
    c.user_id = state.id;
    c.name = state.name;
    c.group = store::GroupInfo{state, false, std::move(requests)};
    // Replaces an existing record without any rule check, system message or queued row.
    ASSERT_TRUE(store::save_contact(store(), c));
  }
  store::Contact record(const std::string& id = GROUP) {
    auto c = store::load_contact(store(), id);
    EXPECT_TRUE(c && *c) << id;
    return c && *c ? **c : store::Contact{};
  }
  // A record without a group part gives a default state, so a comparison fails instead of the test
  // crashing.
  proto::GroupState stored_state() { return record().group.value_or(store::GroupInfo{}).state; }
  std::size_t outbox_rows() {
    auto rows = store::outbox_load(store());
    EXPECT_TRUE(rows);
    return rows ? rows->items.size() : 0;
  }

  // Shared with the client's side, so a test can read the entries while the account is running.
  std::shared_ptr<RecordingNotifier> notified_ = std::make_shared<RecordingNotifier>();
  Me me_;
  std::shared_ptr<Client> client_;
};

}  // namespace lumbrio::client::testing
