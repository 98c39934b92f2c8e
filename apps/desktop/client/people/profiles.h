// The user's profile as it travels to each peer, filtered by the privacy
// rules: sent lazily, once per change, and once more when a conversation has
// begun since (only then may the presence token go along). Each record keeps
// whether the current profile reached that peer (`profile_sent`) and whether a
// conversation existed then (`presence_sent`). A send marks its peer only
// when the profile did not become due again while it was out
// (`People::profile_generation`).
#pragma once

#include "apps/desktop/client/people/people.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::people {

inline constexpr std::size_t PROFILE_NAME_MAX_CHARS = 64;
inline constexpr std::size_t PROFILE_ABOUT_MAX_CHARS = 140;

// Sends the profile to `peer` unless it reached them since it last changed.
// Groups, unknown and blocked peers get none.
boost::asio::awaitable<Result<>> push_profile(People& people, std::string peer);

// push_profile, one after the other, to every one-to-one peer with a
// conversation and every member of the groups the user is in; errors dropped.
boost::asio::awaitable<void> push_profile_to_all(std::shared_ptr<People> people);

// Marks the profile due for every peer (under the client's contact lock) and
// starts push_profile_to_all.
boost::asio::awaitable<Result<void>> reset_profile_sent(People& people);

// The first one-to-one send to `peer` makes them trusted and the profile due
// again. Errors are dropped.
boost::asio::awaitable<void> mark_trusted(People& people, std::string peer);

// Trims and cuts the given texts and stores them, then resets. Fails with
// "ad boş olamaz" for a name that is empty once trimmed (nothing stored).
boost::asio::awaitable<Result<void>> set_profile_fields(People& people, std::optional<std::string> name,
                                                        std::optional<std::string> about);

// Background tasks; errors dropped without a log.
void spawn_group_profile_push(const std::shared_ptr<People>& people, std::vector<std::string> users);

}  // namespace lumbrio::client::people
