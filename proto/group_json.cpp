// Member writers for the group model; each writes its value by the record tables.
#include "proto/group_json.h"

namespace lumbrio::proto {

void write_state_field(json::Writer& w, const GroupState& state) {
  w.key("state");
  json::write(w, state);
}

void write_members_field(json::Writer& w, const std::vector<GroupMember>& members) {
  w.key("members");
  json::write(w, members);
}

void write_pins_field(json::Writer& w, const std::vector<Pin>& pins) {
  w.key("pins");
  json::write(w, pins);
}

void write_invite_field(json::Writer& w, const std::optional<Invite>& invite) {
  w.key("invite");
  json::write(w, invite);
}

void write_channels_field(json::Writer& w, const std::vector<Channel>& channels) {
  w.key("channels");
  json::write(w, channels);
}

}  // namespace lumbrio::proto
