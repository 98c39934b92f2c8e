// The contact view writer.
#include "apps/desktop/client/people/contact_view.h"

#include "proto/group_json.h"
#include "proto/json_codec.h"

namespace lumbrio::client::people {
namespace {

namespace json = proto::json;

template <class T>
void member(json::Writer& w, std::string_view key, const T& value) {
  w.key(key);
  json::write(w, value);
}

// The name the chat list shows: the group's name, else the user's own name
// for the contact, else the one from the peer's profile.
std::optional<std::string> shown_name(const store::Contact& c) {
  if (c.group) return c.group->state.name;
  if (c.nickname) return c.nickname;
  return c.name;
}

std::optional<std::string> shown_about(const store::Contact& c) {
  if (c.group) return c.group->state.about;
  return c.about;
}

// Changes with the picture: its sealed file's digest, once that file is on this computer. Named
// earlier, the page would ask for a photo not yet downloaded, be told there is none, and keep that
// answer for the version.
std::optional<std::string> avatar_version(const store::Contact& c) {
  if (c.avatar && c.avatar->local) return c.avatar->r.sha256;
  return std::nullopt;
}

void write_group(json::Writer& w, const std::optional<store::GroupInfo>& group) {
  w.key("group");
  if (!group) {
    w.null();
    return;
  }
  const proto::GroupState& s = group->state;
  w.begin_object();
  proto::write_members_field(w, s.members);
  member(w, "onlyAdminsSend", s.only_admins_send);
  member(w, "onlyAdminsEdit", s.only_admins_edit);
  member(w, "createdBy", s.created_by);
  member(w, "left", group->left);
  member(w, "rules", s.rules);
  member(w, "rulesPinned", s.rules_pinned);
  proto::write_pins_field(w, s.pins);
  proto::write_channels_field(w, s.channels);
  proto::write_invite_field(w, s.invite);
  member(w, "public", s.public_);
  member(w, "banned", s.banned);
  member(w, "requests", group->requests);
  w.end_object();
}

}  // namespace

void write_contact_view(json::Writer& w, const store::Contact& c) {
  w.begin_object();
  member(w, "userId", c.user_id);
  member(w, "username", c.username);
  member(w, "name", shown_name(c));
  member(w, "profileName", c.name);
  member(w, "nickname", c.nickname);
  member(w, "lastBody", c.last_body);
  member(w, "lastTs", c.last_ts);
  member(w, "lastFromMe", c.last_from_me);
  member(w, "unread", static_cast<std::uint32_t>(c.unread_ids.size()));
  member(w, "verified", c.verified);
  member(w, "keysChanged", c.keys_changed);
  member(w, "pinnedAt", c.pinned_at);
  member(w, "archived", c.archived);
  member(w, "mutedUntil", c.muted_until);
  member(w, "blocked", c.blocked);
  member(w, "markedUnread", c.marked_unread);
  member(w, "mentioned", c.mentioned);
  member(w, "about", shown_about(c));
  member(w, "avatarVer", avatar_version(c));
  write_group(w, c.group);
  member(w, "disappear", c.disappear);
  w.end_object();
}

std::string contact_view_json(const store::Contact& contact) {
  json::Writer w(512);
  write_contact_view(w, contact);
  return std::move(w).take();
}

}  // namespace lumbrio::client::people
