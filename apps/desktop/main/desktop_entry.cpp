// Writing desktop entry files.
#include "apps/desktop/main/desktop_entry.h"

#include "apps/desktop/store/private_files.h"

namespace lumbrio::desktop {
namespace {

// The escapes of a string value; the Exec line's own come first.
std::string string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Escaping line breaks keeps a value on its own line, where it cannot begin another key.
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Two layers apply in order: quoting for the Exec line, then string_value over the whole result.
// The argument a$b becomes "a\$b" and then "a\\$b" in the file, quotes included; 50% becomes
// "50%%".
std::string exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return string_value(quoted);
}

std::string desktop_entry_text(const DesktopEntry& entry) {
  std::string exec = exec_argument(entry.program.string());
  for (const auto& argument : entry.arguments) exec += " " + exec_argument(argument);
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + string_value(entry.name) + "\n";
  // Empty comments and working folders leave their key out instead of writing a blank one.
  if (!entry.comment.empty()) text += "Comment=" + string_value(entry.comment) + "\n";
  text += "Exec=" + exec + "\n";
  if (!entry.working_dir.empty()) text += "Path=" + string_value(entry.working_dir.string()) + "\n";
  text += "Terminal=false\n";
  return text;
}

Result<void> write_desktop_entry(const std::filesystem::path& file, const DesktopEntry& entry) {
  // The folder must exist before the file can be written, and a failure here returns before
  // anything is written.
  if (auto made = store::create_private_dirs(file.parent_path()); !made) return made;
  const std::string text = desktop_entry_text(entry);
  // The span only borrows the bytes of text, which lives until the call returns.
  return store::write_private_file(
      file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace lumbrio::desktop
