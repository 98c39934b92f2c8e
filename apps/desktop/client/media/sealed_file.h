// The sealed-file format every file travels and rests in: the whole file
// encrypted with XChaCha20-Poly1305 under a fresh key and nonce (associated
// data "kelvarossa-file-v1"), tag appended; the FileRef carries key, nonce and
// the SHA-256 of the sealed bytes inside the end-to-end payload.
#pragma once

#include "base/random.h"
#include "base/secret_bytes.h"
#include "proto/file_ref.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::media {

inline constexpr std::string_view FILE_ASSOCIATED_DATA = "kelvarossa-file-v1";
inline constexpr std::uint64_t FILE_MAX_BYTES = 104'856'576;
inline constexpr std::size_t FILE_KEY_BYTES = 32;
inline constexpr std::size_t FILE_NONCE_BYTES = 24;
inline constexpr std::size_t THUMB_MAX_CHARS = 49'152;
inline constexpr std::size_t WAVEFORM_MAX_CHARS = 128;
inline constexpr std::uint32_t DURATION_MAX_MS = 14'400'000;
inline constexpr std::size_t MIME_MAX_CHARS = 100;

struct SealedFile {
  proto::FileRef ref;  // `blob` empty until uploaded
  std::vector<std::uint8_t> sealed;
};

// Cleans the name, guesses the type, makes a thumbnail of a picture where it
// can, and seals. Fails with "dosya çok büyük (en fazla 99 MB)" or
// "şifreleme başarısız". CPU-bound: see seal_file_on.
Result<SealedFile> seal_file(std::span<const std::uint8_t> bytes, std::string_view name,
                             Random& random = system_random());

// seal_file on the blocking pool; `bytes` must outlive the wait.
boost::asio::awaitable<Result<SealedFile>> seal_file_on(boost::asio::thread_pool& blocking,
                                                        std::span<const std::uint8_t> bytes, std::string name,
                                                        Random& random = system_random());

// Checks the digest before anything is decrypted. Fails with "dosya bozuk veya
// değiştirilmiş", the base64 decoder's text, "geçersiz dosya anahtarı" or
// "dosya çözülemedi".
Result<SecretBytes> decrypt_file(const proto::FileRef& ref, std::span<const std::uint8_t> sealed);

// The check every FileRef from a peer passes before it is kept: refuses a bad
// size, blob id or digest with "geçersiz dosya bilgisi" (leaving the record
// alone), then cleans the rest in place.
Result<void> sanitize_file_ref(proto::FileRef& ref);

// The SHA-256 of `bytes` in 64 lower-case hex digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::client::media
