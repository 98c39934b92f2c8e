// The disappearing-message timer of a conversation: the lengths it may have
// and the user's change of it, recorded here and sent to the conversation.
#pragma once

#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// Off, an hour, a day, a week, 90 days; in seconds.
inline constexpr std::array<std::uint32_t, 5> DISAPPEAR_CHOICES = {0, 3600, 86400, 604800, 7776000};

bool is_disappear_choice(std::uint32_t secs) noexcept;

// Stores the timer with a "timer" system message and queues the `timer`
// payload to the group's other members, or to the peer and the user's other
// devices; an unchanged timer stores and sends nothing. The record after the
// change. Refusals, all before anything is stored: "geçersiz süre", "kayıt
// yok", the membership texts, "bu ayarı yalnızca yöneticiler
// değiştirebilir", "engellediğin kişiyle bu ayar değiştirilemez". The timer,
// its line and the payload's outbox row are one transaction: a failure keeps
// none of them. Takes the contact lock.
boost::asio::awaitable<Result<store::Contact>> set_disappear(Client& client, std::string conv, std::uint32_t secs);

}  // namespace lumbrio::client::messaging
