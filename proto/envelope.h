// Records the server protocol carries inside its frames: one Olm message and
// an incoming envelope. JSON tables in envelope_json.h.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace lumbrio::proto
