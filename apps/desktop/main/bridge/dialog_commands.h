// The file dialogs and message boxes the pages open over the main window: one
// file, several files, a save dialog proposing a name, an alert and an
// OK/Cancel box. Each answers once the user has, so they run as tasks; every
// path chosen becomes one the file commands accept (`HandedPaths`).
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// dialog_open {title, filters, multiple} → the chosen paths, or null;
// dialog_save {title, name, filters} → the path, or null;
// dialog_message {title, message} → null once closed;
// dialog_confirm {title, message, ok} → true on OK.
// `filters`: null or [{name, extensions: [...]}, ...] (file_filters.h).
boost::asio::awaitable<Answer> dialog_open(Call& call);
boost::asio::awaitable<Answer> dialog_save(Call& call);
boost::asio::awaitable<Answer> dialog_message(Call& call);
boost::asio::awaitable<Answer> dialog_confirm(Call& call);

}  // namespace lumbrio::bridge
