// Standard base64 with "=" padding, required and canonical when read: the
// form of the master key in the credential store and of the account box's
// database and files.
#pragma once

#include "apps/desktop/store/secret.h"
#include "base/result.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace lumbrio::store {

// The text, in a buffer that zeroes itself.
SecretBytes encode_base64(std::span<const std::uint8_t> bytes);

// Fails with "geçersiz base64 metni" on any other alphabet, missing or
// non-canonical padding; the decoded bytes zero themselves when released.
Result<SecretBytes> decode_base64(std::string_view text);

}  // namespace lumbrio::store
