// The program's entry: start-up in its fixed order, the setup of the
// accounts, the main window over lumbrio://app, the event loop, shutdown.
#pragma once

namespace lumbrio::desktop {

// The process's exit code: the loop's, 0 after a hand-over, 101 when the
// start or the setup fails. `devtools_build`: an inherited remote-debugging
// port is kept (the display tests' program only).
int app_main(int argc, char** argv, bool devtools_build);

}  // namespace lumbrio::desktop
