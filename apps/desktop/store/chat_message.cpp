// Sealing and opening message records.
#include "apps/desktop/store/chat_message.h"

#include "apps/desktop/store/typed_record.h"

namespace lumbrio::store {

// Sealing takes the store's random source as well as its data key; opening needs only the key. The
// associated data given here must be given again to open_message_record, or the record will not
// open.
Result<std::vector<std::uint8_t>> seal_message_record(const Store& store, std::string_view associated_data,
                                                      const ChatMessage& message) {
  return seal_json_record(store.data_key(), associated_data, message, store.random());
}

Result<ChatMessage> open_message_record(const Store& store, std::string_view associated_data,
                                        std::span<const std::uint8_t> sealed) {
  return open_json_record<ChatMessage>(store.data_key(), associated_data, sealed);
}

}  // namespace lumbrio::store
