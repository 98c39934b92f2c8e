// Who is in a group conversation and who receives what is sent there. Read
// only: these look at the group record stored with the conversation and at
// the account's identity, and hand back lists, records or a refusal text.
// All are blocking (store reads), so callers batch them into one trip to the
// blocking pool.
//
// A recipient list holds the other members in member order, then the user's
// own id last: senders serve it by copying to the user's other devices.
#pragma once

#include "apps/desktop/store/contact.h"
#include "base/result.h"
#include "proto/group.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

using Recipients = std::vector<std::string>;
using ChannelName = std::optional<std::string_view>;

// None for an id that is not a group's; else the recipient list of a group
// the user is a member of ("kayıt yok", "grup bulunamadı",
// "bu grubun üyesi değilsin", a store error).
Result<std::optional<Recipients>> group_recipients(Client& client, std::string_view conv);

// The stored group record whatever the membership; none for a non-group id
// or a conversation without one.
Result<std::optional<store::GroupInfo>> load_group(Client& client, std::string_view conv);

// The state of a group the user is a current member of; a one-to-one id
// gives "grup bulunamadı".
Result<proto::GroupState> load_group_as_member(Client& client, std::string_view conv);

// group_recipients, kept to those who may view `channel` when one is given
// (the own id included in the test).
Result<std::optional<Recipients>> channel_recipients(Client& client, std::string_view conv, ChannelName channel);

// Nothing when the user may post in the conversation: a member who is not
// muted, an admin where only admins send, or an unblocked peer.
Result<void> check_can_send(Client& client, std::string_view conv);

struct ChannelPost {
  std::optional<Recipients> recipients;  // none for a one-to-one conversation
  std::optional<std::string> channel;    // none when no channel applies
};

// check_can_send, then the channel's own posting rule; an empty channel name
// is the main conversation.
Result<ChannelPost> check_channel_post(Client& client, std::string_view conv, ChannelName channel);

// The conversation an incoming payload belongs to: what it names when it
// comes from the user's own device or names a group, else the sender's
// one-to-one chat, whatever it names.
std::string incoming_conv_id(bool from_self, std::string_view sender, std::string_view target);

// The group record when both `me` and `sender` are current members; none for
// every membership problem, an error only from the store.
Result<std::optional<store::GroupInfo>> load_group_for_sender(Client& client, std::string_view me,
                                                              std::string_view sender, std::string_view conv);

}  // namespace lumbrio::client::messaging
