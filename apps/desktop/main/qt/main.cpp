// lumbrio, and lumbrio-devtools: the same program for the display tests,
// which keeps an inherited remote-debugging port.
#include "apps/desktop/main/qt/program.h"

#ifdef LUMBRIO_DEVTOOLS
constexpr bool DEVTOOLS_BUILD = true;
#else
constexpr bool DEVTOOLS_BUILD = false;
#endif

int main(int argc, char** argv) { return lumbrio::desktop::app_main(argc, argv, DEVTOOLS_BUILD); }
