#pragma once
// A stored message a command works on: absent is the user's "mesaj yok", not
// an empty value each caller has to refuse.

#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/store/messages.h"
#include "base/result.h"

#include <string_view>

namespace lumbrio::client::messaging {

inline Result<store::ChatMessage> stored_message(store::Store& store, std::string_view id) {
  auto found = store::load_message(store, id);
  if (!found) return found.error();
  if (!*found) return fail(texts::NO_MESSAGE);
  return std::move(**found);
}

}  // namespace lumbrio::client::messaging
