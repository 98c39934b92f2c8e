// The web engine's switches are the program's own: nothing from the command
// line or an inherited variable may open the pages to a debugger or turn
// off their protections.
#pragma once

#include <string>

namespace lumbrio::desktop {

inline constexpr const char* BROWSER_FLAGS_VARIABLE = "QTWEBENGINE_CHROMIUM_FLAGS";
inline constexpr const char* REMOTE_DEBUGGING_VARIABLE = "QTWEBENGINE_REMOTE_DEBUGGING";

// Autoplay without a gesture; the sandbox only off as root, where the
// engine cannot start with it.
std::string browser_flags(bool running_as_root);

// Sets the flags variable to our own flags and drops an inherited debugging
// port unless this build is meant for devtools. True when running as root.
bool prepare_browser_environment(bool devtools_build);

}  // namespace lumbrio::desktop
