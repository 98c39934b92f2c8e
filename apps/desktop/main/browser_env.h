// The web engine's switches are the program's own: nothing from the command
// line or an inherited variable may open the pages to a debugger or turn
// off their protections.
#pragma once

#include <string>

namespace lumbrio::desktop {

inline constexpr const char* BROWSER_FLAGS_VARIABLE = "QTWEBENGINE_CHROMIUM_FLAGS";
inline constexpr const char* REMOTE_DEBUGGING_VARIABLE = "QTWEBENGINE_REMOTE_DEBUGGING";
// "1" gives the pages a fake camera and microphone; read only by the devtools build.
inline constexpr const char* FAKE_MEDIA_VARIABLE = "LUMBRIO_FAKE_MEDIA";
// With fake media, an absolute path of a Y4M file the fake camera plays
// (a picture the smoke test knows); a path with a space or quote is ignored.
inline constexpr const char* FAKE_CAMERA_VARIABLE = "LUMBRIO_FAKE_CAMERA";

// glibc's allocator raises its threshold for giving a large block a mapping of
// its own each time it frees one, and from then on keeps freed blocks that
// size (a call's video frames) in its heaps: after a call the page's process
// held some hundred MB it had let go. A fixed threshold hands them back. The
// engine's processes read the variable as they start; ours is set directly.
inline constexpr const char* MALLOC_MMAP_VARIABLE = "MALLOC_MMAP_THRESHOLD_";
inline constexpr int LARGE_BLOCK_BYTES = 128 * 1024;
// Each thread that allocates much gets a heap of its own, up to eight per
// core, and each keeps its freed holes: the page's renderer, whose media
// and network threads all allocate during a call, held some 8 MB more after
// it than with two. Read by the engine's processes as they start; ours keeps
// the C library's default.
inline constexpr const char* MALLOC_ARENAS_VARIABLE = "MALLOC_ARENA_MAX";
inline constexpr int ENGINE_ARENAS = 2;
// Without a GPU, Mesa's software rasterizer draws the engine's pictures with
// one thread per core, and each thread keeps the buffers it once filled. Four
// draw the blurred camera at its full rate; a value the user set is kept.
inline constexpr const char* SOFTWARE_GL_THREADS_VARIABLE = "LP_NUM_THREADS";
inline constexpr unsigned SOFTWARE_GL_THREADS = 4;

// Autoplay without a gesture; WebGL on software GL where no GPU is (the
// blocklist ignored); the audio service inside the program's process; the
// sandbox only off as root, where the engine cannot start with it; fake
// media devices for the smoke test, the camera playing `camera_file` when
// one is given.
std::string browser_flags(bool running_as_root, bool fake_media = false, const std::string& camera_file = {});

// Sets the flags variable to our own flags and drops an inherited debugging
// port unless this build is meant for devtools, which alone may also take
// fake media devices; fixes the allocator's threshold for large blocks, here
// and in the engine's processes, the engine's processes' number of heaps and
// the software rasterizer's threads. True when running as root.
bool prepare_browser_environment(bool devtools_build);

}  // namespace lumbrio::desktop
