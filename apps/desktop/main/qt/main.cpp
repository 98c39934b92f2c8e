// lumbrio: the desktop program.
#include "apps/desktop/main/qt/program.h"

int main(int argc, char** argv) { return lumbrio::desktop::app_main(argc, argv); }
