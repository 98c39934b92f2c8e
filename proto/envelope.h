// Records the server protocol carries inside its frames: one Olm message, an
// incoming envelope, a presence state and the offered update, plus the text an
// update signature covers. JSON tables in envelope_json.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::proto {

struct Ciphertext {
  static constexpr std::uint8_t PRE_KEY = 0;  // also creates the session on the receiving side
  static constexpr std::uint8_t NORMAL = 1;

  std::uint8_t kind = PRE_KEY;
  std::string body;  // base64 as the Olm implementation produces it
  friend bool operator==(const Ciphertext&, const Ciphertext&) = default;
};

struct InEnvelope {
  std::string id;  // acknowledged by this id; a repeat is already handled
  std::string from_user;
  std::string from_device;
  Ciphertext ciphertext;
  std::int64_t ts = 0;  // server time, Unix ms
  friend bool operator==(const InEnvelope&, const InEnvelope&) = default;
};

struct PresenceInfo {
  std::string token;
  bool online = false;
  std::optional<std::int64_t> last_seen;  // Unix ms
  friend bool operator==(const PresenceInfo&, const PresenceInfo&) = default;
};

// Only the shape is read here; the update check judges every value.
struct UpdateMeta {
  std::string version;
  std::string file;
  std::uint64_t size = 0;
  std::string sha256;
  std::string signature;
  std::string notes;
  friend bool operator==(const UpdateMeta&, const UpdateMeta&) = default;
};

// The text the Ed25519 signature of an offered update covers: a label line,
// then version, sha256 and size, joined by line feeds, none at the end.
std::string update_signature_text(std::string_view version, std::string_view sha256, std::uint64_t size);

}  // namespace lumbrio::proto
