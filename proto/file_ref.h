// The one description of a sealed file: where its blob lies on the server, how
// to open and check it, and what the file is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::proto {

struct FileRef {
  std::string blob;        // server id of the sealed bytes; empty until uploaded
  std::string key;         // 32-byte file key, padded standard base64
  std::string nonce;       // 24-byte sealing nonce, padded standard base64
  std::string sha256;      // digest of the sealed bytes, 64 lowercase hex digits
  std::uint64_t size = 0;  // plain file length in bytes
  std::string name;
  std::string mime;
  std::optional<std::string> thumb;  // small JPEG preview, padded standard base64
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool voice = false;
  std::optional<std::uint32_t> duration_ms;
  std::optional<std::string> waveform;  // one byte per bar, padded standard base64
  bool sticker = false;

  friend bool operator==(const FileRef&, const FileRef&) = default;
};

}  // namespace lumbrio::proto
