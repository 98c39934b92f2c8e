// The file dialogs and message boxes the pages open over the main window: one
// file, several files, a save dialog proposing a name, an alert and an
// OK/Cancel box. Each answers once the user has, so they run as tasks; every
// path chosen becomes one the file commands accept (`HandedPaths`). They sit
// beside the program's commands in the table the transports serve.
#pragma once

#include "apps/desktop/main/bridge/command_table.h"

#include <span>

namespace lumbrio::bridge {

// The extensions a filter may list: letters and digits, at most this many each.
inline constexpr std::size_t FILTER_EXTENSION_MAX_CHARS = 16;

// dialog_open {title, filters, multiple} → the chosen paths, or null;
// dialog_save {title, name, filters} → the path, or null;
// dialog_message {title, message} → null once closed;
// dialog_confirm {title, message} → true on OK.
// `filters`: null or [{name, extensions: [...]}, ...].
std::span<const Command> dialog_commands();

// The program's commands and the dialogs: what the pages may call.
std::span<const Command> page_commands();

}  // namespace lumbrio::bridge
