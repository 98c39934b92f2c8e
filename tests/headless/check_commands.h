// A small command table for checking the page transport itself, end to end
// through the dispatcher: a text round trip, raw bytes in and out, and an
// event to every page. Chosen by `--check-commands`; never in the program.
#pragma once

#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/event_hub.h"

#include <span>

namespace lumbrio::headless {

// `echo` {"text"} answers the text; `echo_raw` answers its body as raw
// bytes; `emit` {"event","text"} sends the event with the text to every page;
// and the dialogs, answered by the test's control lines.
std::span<const bridge::Command> check_commands(bridge::EventHub& hub);

}  // namespace lumbrio::headless
