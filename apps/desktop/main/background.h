// Closing the main window while the active account runs in the background:
// the window hides to the tray, and the first time per account store a
// notification says that the program goes on.
#pragma once

#include "apps/desktop/main/shell.h"

namespace lumbrio::accounts {
class Accounts;
}

namespace lumbrio::desktop {

// The close handler of the main window: true when the close is prevented
// and the window hidden. Reads the active account's store (briefly blocking).
bool keep_in_background(Shell& shell, accounts::Accounts& accounts);

}  // namespace lumbrio::desktop
