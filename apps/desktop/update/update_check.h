// One update check through an account's live connection: ask for the newest
// release, accept it only when it is newer and signed by the release key,
// fetch the installer in pieces and check its size and SHA-256 before it is
// kept. Every change of the status is sent to the pages.
#pragma once

#include "apps/desktop/update/update_state.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::update {

inline constexpr std::uint32_t UPDATE_PIECE_BYTES = 524'288;

// Success at once, changing nothing, while another check runs or an update
// is ready. Otherwise the check's failure is also the status's error.
boost::asio::awaitable<Result<void>> check_and_download_update(UpdateState& state, client::Client& client);

}  // namespace lumbrio::update
