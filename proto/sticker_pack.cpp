// Reading a shared pack's description.
#include "proto/sticker_pack.h"

namespace lumbrio::proto {

Result<StickerPackRef> StickerPackRef::from_slice(std::string_view bytes) {
  return json::from_json<StickerPackRef>(bytes);
}

}  // namespace lumbrio::proto
