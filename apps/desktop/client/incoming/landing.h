// Where an incoming payload lands: its conversation and, in a group, the
// group both the user and the sender belong to. New messages (texts, files)
// also need the posting and viewing rights; payloads that change a stored
// message need its authorship.
#pragma once

#include "apps/desktop/client/incoming/kind_table.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::incoming {

struct Landing {
  std::string conv;
  std::optional<store::GroupInfo> group;  // present exactly for a group conversation
};

// None when the payload names a group the user and the sender do not both
// belong to; an error only from the store. Blocking.
Result<std::optional<Landing>> landing_of(Client& client, const EnvelopeContext& ctx, std::string_view to);

// A new message's landing: never the chat with oneself, and in a group only
// where the sender may post (the user's own devices always may) and the user
// may view. `ch` is kept only in a group. Blocking.
struct Post {
  Landing at;
  std::optional<std::string> ch;
};
Result<std::optional<Post>> post_of(Client& client, const EnvelopeContext& ctx, std::string_view to,
                                    std::optional<std::string> ch);

// The group's member ids; none outside a group.
std::optional<messaging::Recipients> member_ids(const std::optional<store::GroupInfo>& group);

// In a group: the receipt map of the user's own copy, or the sender of another's.
void address_new(store::ChatMessage& message, const EnvelopeContext& ctx, const Post& post);

// The sender wrote `message`: the user's own from the user's devices, the
// peer's in a one-to-one chat, the named sender's in a group.
bool written_by_sender(const store::ChatMessage& message, const EnvelopeContext& ctx, const Landing& at);

}  // namespace lumbrio::client::incoming
