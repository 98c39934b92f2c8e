// Standard-alphabet base64 as the keys and signatures of this layer use it:
// written without padding, read with or without it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::e2ee {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Nothing for a character outside the alphabet, wrong padding, or a last
// character whose unused low bits are not zero.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The one spelling of a key text that decodes: unpadded. Key texts are
// compared in this form only. Nothing when the text does not decode.
std::optional<std::string> canonical_base64(std::string_view text);

}  // namespace lumbrio::e2ee
