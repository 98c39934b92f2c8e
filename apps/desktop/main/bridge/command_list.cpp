/*
 * Turns a command table into JSON text with a fixed layout, so two outputs can be compared as
 * plain strings. `command_list_json` wraps and separates the lines, and `command_line` builds each
 * one from the command's own fields. The pages are not stored as a list in the command: each label
 * is put to `page_may_invoke`, so the text follows the rule that function applies.
 */
#include "apps/desktop/main/bridge/command_list.h"

#include "apps/desktop/main/bridge/page_rules.h"
#include "proto/json_writer.h"

#include <array>
#include <string_view>

namespace lumbrio::bridge {
namespace {

// The order here is the order of labels in the output; changing it changes the text that `--check`
// compares.
constexpr std::array<std::string_view, 2> PAGE_LABELS = {MAIN_PAGE_LABEL, KAMERA_PAGE_LABEL};

std::string command_line(const Command& c) {
  proto::json::Writer w;
  w.begin_object();
  w.key("name");
  w.string(c.name);
  w.key("keys");
  w.begin_array();
  // For `messages` this gives "conv", "before?", "limit?", "ch?": the mark is part of the string,
  // not a separate field.
  for (const ArgSpec& a : c.args()) w.string(is_optional(a.type) ? std::string(a.key) + "?" : std::string(a.key));
  w.end_array();
  // Left out altogether for a command with arguments, so the presence of "headers" itself tells a
  // raw command. Its "keys" list is still written, and is empty.
  if (c.raw) {
    w.key("headers");
    w.begin_array();
    for (std::string_view h : c.headers()) w.string(h);
    w.end_array();
  }
  w.key("pages");
  w.begin_array();
  for (std::string_view label : PAGE_LABELS)
    if (page_may_invoke(label, &c)) w.string(label);
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

}  // namespace

std::string command_list_json(std::span<const Command> table) {
  std::string out = "[\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    out += "  " + command_line(table[i]);
    // JSON allows no comma after the last element, so that one gets a bare line break. An empty
    // table gives "[" and "]" on two lines.
    out += i + 1 < table.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}

}  // namespace lumbrio::bridge
