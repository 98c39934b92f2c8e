/*
 * Converts a stored story into a flat view and writes that view as JSON. story_view derives the
 * kind, orders the viewers and reduces the audience to its size; write_story_view then emits the
 * fields in a fixed order, and story_view_json wraps it for a single view.
 */
#include "apps/desktop/client/stories/story_view.h"

#include <algorithm>

namespace lumbrio::client::stories {

namespace json = proto::json;

namespace {

void optional_text(json::Writer& w, std::string_view key, const std::optional<std::string>& value) {
  w.key(key);
  if (value) {
    w.string(*value);
  } else {
    w.null();
  }
}

}  // namespace

StoryView story_view(const store::Story& story) {
  StoryView v;
  v.id = story.id;
  v.author = story.author;
  v.ts = story.ts;
  // The file alone decides: a story with both file and text is not "text". Without a file, local
  // keeps its default of true, as there is nothing to fetch.
  if (!story.file) {
    v.kind = "text";
  } else {
    // Whatever lacks the full "video/" prefix counts as an image, an empty type or a bare "video"
    // included.
    v.kind = story.file->r.mime.starts_with("video/") ? "video" : "image";
    v.thumb = story.file->r.thumb;
    v.local = story.file->local;
  }
  v.text = story.text;
  v.bg = story.bg;
  v.caption = story.caption;
  v.seen = story.seen;
  // The map is in ascending viewer order; the stable sort keeps it for equal times.
  v.views.assign(story.views.begin(), story.views.end());
  std::stable_sort(v.views.begin(), v.views.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  v.audience = story.audience.size();
  return v;
}

void write_story_view(json::Writer& w, const StoryView& v) {
  w.begin_object();
  w.key("id");
  w.string(v.id);
  w.key("author");
  w.string(v.author);
  w.key("mine");
  w.boolean(v.mine);
  w.key("ts");
  w.i64(v.ts);
  w.key("kind");
  w.string(v.kind);
  optional_text(w, "text", v.text);
  optional_text(w, "bg", v.bg);
  optional_text(w, "caption", v.caption);
  optional_text(w, "thumb", v.thumb);
  w.key("local");
  w.boolean(v.local);
  w.key("seen");
  w.boolean(v.seen);
  w.key("views");
  w.begin_array();
  for (const auto& [viewer, at] : v.views) {
    w.begin_array();
    w.string(viewer);
    w.i64(at);
    w.end_array();
  }
  w.end_array();
  w.key("audience");
  w.u64(v.audience);
  w.end_object();
}

std::string story_view_json(const StoryView& view) {
  json::Writer w(256);
  write_story_view(w, view);
  return std::move(w).take();
}

}  // namespace lumbrio::client::stories
