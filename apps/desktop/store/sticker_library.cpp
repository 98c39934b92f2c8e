// The sticker library through the typed kv accessors.
#include "apps/desktop/store/sticker_library.h"

#include "apps/desktop/store/kv.h"

namespace lumbrio::store {

Result<Lib> load_sticker_library(Store& store) {
  auto stored = kv_get<Lib>(store, kv_keys::STICKERS);
  if (!stored) return stored.error();
  return std::move(*stored).value_or(Lib{});
}

Result<void> save_sticker_library(Store& store, const Lib& library) {
  return kv_put(store, kv_keys::STICKERS, library);
}

}  // namespace lumbrio::store
