// The release publisher's Ed25519 public key that every offered update must
// be signed with, as standard base64; set at build time (LUMBRIO_UPDATE_KEY).
#pragma once

#include <string_view>

namespace lumbrio::update {

inline constexpr std::string_view RELEASE_KEY = LUMBRIO_UPDATE_KEY;

}  // namespace lumbrio::update
