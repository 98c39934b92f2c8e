// The standard base64 alphabet as every decoder checks it first: libsodium's
// decoder reads bytes 0x80-0xFF as "/", which would give one key or secret
// many spellings.
#pragma once

#include <string_view>

namespace lumbrio {

// Whether every byte is of the standard alphabet or "=". Constant time in the
// text's bytes, as the texts may be secrets.
bool in_base64_alphabet(std::string_view text) noexcept;

}  // namespace lumbrio
