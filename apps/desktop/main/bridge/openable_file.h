// What `open_file` hands to the desktop's opener. The opener picks the
// program by the file's name or by its sniffed content, and a package, a
// launcher, a script or a page can run code through the program it gets: so
// only pictures, sound and video, PDF documents and plain text are opened,
// and only when the name and the content both say the same kind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lumbrio::bridge {

// The name alone already shows a kind that is never opened; checked before
// the attachment is decrypted.
bool refused_by_name(std::string_view name);

// The name's kind and the content's sniffed kind are one openable kind.
bool may_open(std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::bridge
