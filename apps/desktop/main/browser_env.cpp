// The web engine's environment.
#include "apps/desktop/main/browser_env.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace lumbrio::desktop {

namespace {

// The flags are one space-separated text: a path that could split it or add a flag is not taken.
bool plain_absolute_path(std::string_view path) {
  return !path.empty() && path.front() == '/' && path.find_first_of(" \t\n\r\"'\\") == std::string_view::npos;
}

}  // namespace

std::string browser_flags(bool running_as_root, bool fake_media, const std::string& camera_file) {
  // Without a GPU the engine draws with software GL but keeps WebGL off
  // through its blocklist; the background blur's segmentation needs WebGL.
  std::string flags = "--autoplay-policy=no-user-gesture-required --ignore-gpu-blocklist";
  // This engine starts its audio service without a sandbox all the same
  // (--service-sandbox-type=none); as a process of its own it stayed after a
  // call's first sound, some 11-14 MB for good.
  flags += " --disable-features=AudioServiceOutOfProcess";
  if (running_as_root) flags += " --no-sandbox";
  if (fake_media) flags += " --use-fake-device-for-media-stream";
  if (fake_media && plain_absolute_path(camera_file)) flags += " --use-file-for-fake-video-capture=" + camera_file;
  return flags;
}

bool prepare_browser_environment(bool devtools_build) {
  const bool root = ::geteuid() == 0;
  const char* fake = std::getenv(FAKE_MEDIA_VARIABLE);
  const bool fake_media = devtools_build && fake && std::string_view(fake) == "1";
  const char* camera = std::getenv(FAKE_CAMERA_VARIABLE);
  ::setenv(BROWSER_FLAGS_VARIABLE, browser_flags(root, fake_media, camera ? camera : "").c_str(), 1);
  if (!devtools_build) ::unsetenv(REMOTE_DEBUGGING_VARIABLE);
  ::setenv(MALLOC_MMAP_VARIABLE, std::to_string(LARGE_BLOCK_BYTES).c_str(), 1);
  // This process's allocator read its settings at its first allocation.
  ::setenv(MALLOC_ARENAS_VARIABLE, std::to_string(ENGINE_ARENAS).c_str(), 1);
  // Read when the engine first draws, in this process (it draws in-process).
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  ::setenv(SOFTWARE_GL_THREADS_VARIABLE, std::to_string(std::min(SOFTWARE_GL_THREADS, cores)).c_str(), 0);
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
#endif
  return root;
}

}  // namespace lumbrio::desktop
