// The browser tests' hand on the host, one JSON line at a time on its
// standard input: {"answer": {"paths": [...], "ok": bool}} answers the next
// file dialog or message box (an empty answer cancels), {"drop": [paths]}
// drops files on the window. Every line is acknowledged on standard output
// with {"done": n} (n counting lines from 1), after what it asked for was
// done; what the shell is asked goes there too, as {"asked": {...}}.
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "tests/headless/recording_shell.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::headless {

// Until standard input ends.
boost::asio::awaitable<void> read_test_control(bridge::Host& host, RecordingShell& shell);

// One whole line on standard output, whichever thread writes.
void print_line(const std::string& line);

}  // namespace lumbrio::headless
