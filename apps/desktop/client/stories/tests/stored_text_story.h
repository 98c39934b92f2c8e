// A text story as the list stores it, for the tests of listing.
#pragma once

#include "apps/desktop/store/stories.h"

#include <cstdint>
#include <string>
#include <utility>

namespace lumbrio::client::testing {

inline store::Story stored_text_story(std::string id, std::string author, std::int64_t ts) {
  store::Story s;
  s.id = std::move(id);
  s.author = std::move(author);
  s.ts = ts;
  s.text = "metin";
  return s;
}

}  // namespace lumbrio::client::testing
