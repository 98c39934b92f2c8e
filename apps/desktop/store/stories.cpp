/*
 * Reads and writes the whole story list as one kv value, so changing one story means saving the
 * entire list.
 */
#include "apps/desktop/store/stories.h"

#include "apps/desktop/store/kv.h"

namespace lumbrio::store {

Result<std::optional<std::vector<Story>>> kv_get_stories(Store& store) {
  return kv_get_or_set_aside<std::vector<Story>>(store, kv_keys::STORIES);
}

Result<void> kv_set_stories(Store& store, const std::vector<Story>& stories) {
  return kv_put(store, kv_keys::STORIES, stories);
}

}  // namespace lumbrio::store
