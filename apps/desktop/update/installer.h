// Installing a downloaded update: the installer is checked once more against
// the signed size and SHA-256, started silently, and the program ends 300 ms
// later so the installer can replace it.
#pragma once

#include "apps/desktop/update/update_state.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace lumbrio::update {

inline constexpr std::chrono::milliseconds EXIT_AFTER_INSTALL{300};

// "/S" "/R" "/UPDATE", and for a start in the background "/ARGS" "--arka-plan".
std::vector<std::string> installer_args(bool background);

// Fails with "kurulacak güncelleme yok", the file system's text, "güncelleme
// dosyası değişmiş — kurulmadı" or the launcher's text; on success the exit
// is under way.
boost::asio::awaitable<Result<void>> run_installer(UpdateState& state, bool background);

// Waits 300 ms, then ends the program.
boost::asio::awaitable<void> exit_after_install(std::shared_ptr<Desktop> desktop, std::shared_ptr<net::Clock> clock);

}  // namespace lumbrio::update
