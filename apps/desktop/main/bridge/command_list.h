// The command table as the front end reads it: one JSON object a line per
// command with its name, its argument keys in the order they are read (an
// optional one marked "key?"), the headers of a raw body, and the pages that
// may call it. The front end's table is checked against this text.
#pragma once

#include "apps/desktop/main/bridge/command_table.h"

#include <span>
#include <string>

namespace lumbrio::bridge {

std::string command_list_json(std::span<const Command> table);

}  // namespace lumbrio::bridge
