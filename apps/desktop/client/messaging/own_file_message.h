// What every command that stores an own file-like message shares (an
// attachment, a sticker, a shared pack): its expiry from the conversation's
// timer. Blocking (store work). Storing and queueing it: store_and_queue.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// `ts` plus the conversation's disappearing timer; none when it has none or
// its record cannot be read.
std::optional<std::int64_t> expiry_from_timer(Client& client, std::string_view conv, std::int64_t ts);

}  // namespace lumbrio::client::messaging
