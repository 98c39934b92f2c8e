// Commands that only touch the account's store and queue payloads: votes,
// reactions, the story list, joining by an invite link, forgetting call-log
// entries; and forwarding, a task because a file may be copied.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> vote(Call& call);
// Sets or (empty or null emoji) removes the user's reaction; the stored change
// stays when it cannot be queued.
boost::asio::awaitable<Answer> react(Call& call);
// The stories younger than a day, as they are stored; nothing is written.
boost::asio::awaitable<Answer> stories(Call& call);
// Queues the join request to the link's inviter and answers the group's name
// from the link; the inviter's conversation is created when there is none.
boost::asio::awaitable<Answer> join_by_link(Call& call);
boost::asio::awaitable<Answer> delete_call_records(Call& call);
boost::asio::awaitable<Answer> forward_message(Call& call);

}  // namespace lumbrio::bridge
