// The shape in which one stored story reaches the front end; never stored.
#pragma once

#include "apps/desktop/store/stories.h"
#include "proto/json_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrio::client::stories {

struct StoryView {
  std::string id;
  std::string author;
  bool mine = false;  // set by the caller
  std::int64_t ts = 0;
  std::string kind;  // "text", "image" or "video"
  std::optional<std::string> text;
  std::optional<std::string> bg;
  std::optional<std::string> caption;
  std::optional<std::string> thumb;
  bool local = true;
  bool seen = false;
  std::vector<std::pair<std::string, std::int64_t>> views;  // newest first
  std::uint64_t audience = 0;

  friend bool operator==(const StoryView&, const StoryView&) = default;
};

// `mine` is false; the caller sets it.
StoryView story_view(const store::Story& story);

// Writes the view as one object with its 13 keys, null for what is absent.
void write_story_view(proto::json::Writer& w, const StoryView& view);
std::string story_view_json(const StoryView& view);

}  // namespace lumbrio::client::stories
