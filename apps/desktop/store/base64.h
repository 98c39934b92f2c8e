// Standard base64 (A-Z a-z 0-9 + /, "=" padding required and canonical), as
// the master key, the account box and its files are written.
#pragma once

#include "apps/desktop/store/secret.h"
#include "proto/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumbrio::store {

SecretString encode_base64(std::span<const std::uint8_t> bytes);

// Fails with "geçersiz base64 metni" on any other alphabet, missing or
// non-canonical padding; the decoded bytes zero themselves when released.
Result<SecretBytes> decode_base64(std::string_view text);

}  // namespace lumbrio::store
