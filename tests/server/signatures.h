// The texts a device signs for the server and the Ed25519 checks over them.
#pragma once

#include <string>
#include <string_view>

namespace lumbrio::testserver {

// "kelvarossa-register-v1", identity key, signing key, joined by line feeds.
std::string registration_text(std::string_view identity_key, std::string_view signing_key);

// "kelvarossa-auth-v1", the challenge nonce, the device id, joined by line feeds.
std::string login_text(std::string_view nonce, std::string_view device_id);

// True when `signature` (base64) is a valid Ed25519 signature of `message` under
// `signing_key` (base64); padding is optional in both.
bool signature_valid(std::string_view signing_key, std::string_view message, std::string_view signature);

// `signature` with one bit of the signature flipped, still 64 bytes of unpadded
// base64; a text that does not decode is returned changed all the same.
std::string corrupted_signature(std::string_view signature);

}  // namespace lumbrio::testserver
