// The content's type comes from libmagic, the database the desktop's own
// sniffing follows; the name's from the media-types table.
#include "apps/desktop/main/bridge/openable_file.h"

#include "apps/desktop/client/media/mime_types.h"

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

// None when libmagic cannot tell: a database that will not load opens nothing.
Kind content_kind(std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<magic_set, decltype(&magic_close)> magic(magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR),
                                                                 magic_close);
  if (!magic || magic_load(magic.get(), nullptr) != 0) return Kind::none;
  const char* type = magic_buffer(magic.get(), bytes.data(), bytes.size());
  return type ? kind_of(type) : Kind::none;
}

}  // namespace

bool refused_by_name(std::string_view name) { return name_kind(name) == Kind::none; }

bool may_open(std::string_view name, std::span<const std::uint8_t> bytes) {
  const Kind named = name_kind(name);
  return named != Kind::none && content_kind(bytes) == named;
}

}  // namespace lumbrio::bridge
