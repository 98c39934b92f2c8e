// The paths the user handed over in this run: chosen in one of the file
// dialogs or dropped on the window. A page names only these; a path it made
// up is refused before anything is looked at. Opened and dropped files may be
// read, a save dialog's choice may be written. Compared as the page got them.
#pragma once

#include "base/result.h"

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::bridge {

enum class PathUse { read, write };

class HandedPaths {
 public:
  void hand(const std::vector<std::string>& paths, PathUse use);
  // Nothing, or NOT_HANDED_TEXT for a path not handed over for that use.
  Result<void> check(std::string_view path, PathUse use) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> read_;
  std::set<std::string, std::less<>> write_;
};

}  // namespace lumbrio::bridge
