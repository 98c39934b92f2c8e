// The offered update as the server describes it, and the text its signature
// covers. JSON table in update_meta_json.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrio::proto {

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
