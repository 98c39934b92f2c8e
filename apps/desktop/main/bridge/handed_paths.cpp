/*
 * Keeps two sets of path texts, one per use, behind one mutex. Only an exact match passes: /a/b
 * handed over for reading admits neither /a/./b nor a write to /a/b.
 */
#include "apps/desktop/main/bridge/handed_paths.h"

#include "apps/desktop/main/bridge/texts.h"

namespace lumbrio::bridge {

void HandedPaths::hand(const std::vector<std::string>& paths, PathUse use) {
  std::lock_guard lock(mutex_);
  auto& set = use == PathUse::read ? read_ : write_;
  set.insert(paths.begin(), paths.end());
}

Result<void> HandedPaths::check(std::string_view path, PathUse use) const {
  std::lock_guard lock(mutex_);
  const auto& set = use == PathUse::read ? read_ : write_;
  if (!set.contains(path)) return fail(NOT_HANDED_TEXT);
  return {};
}

}  // namespace lumbrio::bridge
