// The story list of kv "stories": every story the account knows, its own and
// those received, in the order they were added.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"
#include "proto/json_codec.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lumbrio::store {

struct Story {
  std::string id;
  std::string author;  // user id
  std::int64_t ts = 0;  // posted (received: the envelope's time), Unix ms
  std::optional<Attachment> file;
  std::optional<std::string> text;
  std::optional<std::string> bg;  // "#rrggbb" of a text story
  std::optional<std::string> caption;
  bool seen = false;
  std::map<std::string, std::int64_t> views;  // viewer -> Unix ms; the author's side only
  std::vector<std::string> audience;          // the author's side only

  friend bool operator==(const Story&, const Story&) = default;
};

// None when the key is absent, and when the list could not be read: it is
// then moved aside (kv_get_or_set_aside). An error only from the database.
Result<std::optional<std::vector<Story>>> kv_get_stories(Store& store);
Result<void> kv_set_stories(Store& store, const std::vector<Story>& stories);

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::Story> {
  using S = store::Story;
  static constexpr std::string_view name = "Story";
  static constexpr auto fields = std::tuple{
      field("id", &S::id),
      field("author", &S::author),
      field("ts", &S::ts),
      field("file", &S::file),
      field("text", &S::text),
      field("bg", &S::bg),
      field("caption", &S::caption),
      field("seen", &S::seen, defaulted),
      field("views", &S::views, defaulted),
      field("audience", &S::audience, defaulted),
  };
};

}  // namespace lumbrio::proto::json
