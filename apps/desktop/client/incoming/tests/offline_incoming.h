// An offline account with the incoming state, a recording notifier and
// envelope contexts: enough for the kind handlers and the storing path, whose
// replies only queue or fail while offline.
#pragma once

#include "apps/desktop/client/incoming/kind_table.h"
#include "apps/desktop/client/incoming/tests/recording_notifier.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/outbox.h"

#include <algorithm>
#include <string>

namespace lumbrio::client::testing {

// A group's conversation record listing `members` in order, the first an admin.
inline store::Contact group_record(const std::string& id, const std::vector<std::string>& members) {
  proto::GroupState state;
  state.id = id;
  state.name = "Grup";
  for (const auto& user : members) {
    proto::GroupMember m;
    m.user = user;
    m.admin = state.members.empty();
    state.members.push_back(std::move(m));
  }
  store::Contact record;
  record.user_id = id;
  record.group.emplace();
  record.group->state = std::move(state);
  return record;
}

inline proto::payload::Text text_payload(const std::string& id, const std::string& to,
                                        const std::string& body = "merhaba") {
  proto::payload::Text t;
  t.id = id;
  t.to = to;
  t.body = body;
  return t;
}

class OfflineIncomingTest : public ClientTest {
 protected:
  OfflineIncomingTest() {
    notifier_ = notes_;
    me_ = register_offline("a");
    client_ = open("a");
  }
  incoming::Incoming& in() { return *account(*client_).incoming; }
  store::Store& store() { return *client_->store; }
  std::int64_t now() const { return clock_->now_ms(); }
  incoming::EnvelopeContext from(const std::string& user, bool from_me = false) const {
    return {me_, user, "d-" + user, clock_->now_ms(), from_me};
  }
  std::size_t events_named(std::string_view name) const {
    const auto all = events_->log.entries();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const Event& e) { return e.name == name; }));
  }
  std::vector<store::OutboxItem> outbox() {
    std::vector<store::OutboxItem> items;
    auto loaded = store::outbox_load(store());
    EXPECT_TRUE(loaded);
    if (loaded)
      for (auto& [id, item] : loaded->items) items.push_back(item);
    return items;
  }

  std::shared_ptr<RecordingNotifier> notes_ = std::make_shared<RecordingNotifier>();
  Me me_;
  std::shared_ptr<Client> client_;
};

}  // namespace lumbrio::client::testing
