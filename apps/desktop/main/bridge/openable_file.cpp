// The content's type comes from libmagic, the database the desktop's own
// sniffing follows; the name's from the media-types table.
#include "apps/desktop/main/bridge/openable_file.h"

#include "apps/desktop/client/media/mime_types.h"
#include "apps/desktop/main/utf8.h"

#include <magic.h>

#include <memory>
#include <string>

namespace lumbrio::bridge {
namespace {

enum class Kind { none, picture, sound_or_video, pdf, text };

Kind kind_of(std::string_view mime) {
  // A drawing that may carry scripts, shown by a browser.
  if (mime == "image/svg+xml") return Kind::none;
  if (mime.starts_with("image/")) return Kind::picture;
  // One kind: players take both, and one container is often either.
  if (mime.starts_with("audio/") || mime.starts_with("video/")) return Kind::sound_or_video;
  if (mime == "application/pdf") return Kind::pdf;
  if (mime == "text/plain") return Kind::text;
  return Kind::none;
}

Kind name_kind(std::string_view name) { return kind_of(client::media::mime_for_name(name)); }

// libmagic names no type for a file too short for its tests (one byte) or an
// empty one: such a file is plain text when it is UTF-8 with no control
// character but line breaks and tabs.
bool short_plain_text(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!desktop::is_valid_utf8(text)) return false;
  for (const unsigned char c : text) {
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
  }
  return true;
}

// None when libmagic cannot tell: a database that will not load opens nothing.
Kind content_kind(std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<magic_set, decltype(&magic_close)> magic(magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR),
                                                                 magic_close);
  if (!magic || magic_load(magic.get(), nullptr) != 0) return Kind::none;
  const char* type = magic_buffer(magic.get(), bytes.data(), bytes.size());
  if (!type) return Kind::none;
  const std::string_view mime(type);
  if ((mime == "application/octet-stream" || mime == "inode/x-empty" || mime == "application/x-empty") &&
      short_plain_text(bytes)) {
    return Kind::text;
  }
  return kind_of(mime);
}

}  // namespace

bool refused_by_name(std::string_view name) { return name_kind(name) == Kind::none; }

bool may_open(std::string_view name, std::span<const std::uint8_t> bytes) {
  const Kind named = name_kind(name);
  return named != Kind::none && content_kind(bytes) == named;
}

}  // namespace lumbrio::bridge
