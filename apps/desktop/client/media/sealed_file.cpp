/*
 * Turns plain file bytes into sealed bytes with a reference that can open them, and back again.
 * Sealing fills the reference step by step: the cleaned name decides the type, the type decides
 * whether a thumbnail is tried, and the digest is taken last, over the ciphertext. Opening stops
 * at the first check that fails: digest, then key and nonce, then the authentication tag. A
 * reference from a peer has its own check, which refuses bad identifiers and trims the optional
 * fields.
 */
#include "apps/desktop/client/media/sealed_file.h"

#include "apps/desktop/client/media/file_name.h"
#include "apps/desktop/client/media/mime_types.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/media/thumbnail.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/base64.h"
#include "base/hex.h"
#include "base/sodium_ready.h"

#include <fmt/format.h>
#include <sodium.h>

namespace lumbrio::client::media {
namespace {

const unsigned char* associated_data() { return reinterpret_cast<const unsigned char*>(FILE_ASSOCIATED_DATA.data()); }

bool is_picture(std::string_view mime) { return mime.starts_with("image/") && mime != "image/svg+xml"; }

std::string base64_text(std::span<const std::uint8_t> bytes) {
  return std::string(store::encode_base64(bytes).view());
}

// A thumbnail is drawn as a JPEG wherever it is shown: anything else, or one
// past the drawing bound, is no thumbnail.
bool drawable_thumbnail(const std::string& text) {
  const auto bytes = store::decode_base64(text);
  if (!bytes) return false;
  const PictureJudgement judged = judge_picture(bytes->span());
  return judged.format == ImageFormat::jpeg && judged.verdict == Verdict::draw;
}

}  // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  return to_hex(digest);
}

Result<SealedFile> seal_file(std::span<const std::uint8_t> bytes, std::string_view name, Random& random) {
  // The limit is 100 MiB less 1,024 bytes, so 99 is the largest whole number of MiB that fits.
  if (bytes.size() > FILE_MAX_BYTES) return Error(fmt::format(fmt::runtime(FILE_TOO_BIG_MB_TEXT), 99));
  ensure_sodium();

  SealedFile out;
  proto::FileRef& ref = out.ref;
  ref.name = sanitize_file_name(name);
  ref.mime = std::string(mime_for_name(ref.name));
  ref.size = bytes.size();
  if (is_picture(ref.mime)) {
    // A picture that yields no thumbnail is still sealed, without thumbnail, width or height.
    if (auto thumb = make_thumbnail(bytes)) {
      ref.thumb = std::move(thumb->jpeg_base64);
      ref.width = thumb->width;
      ref.height = thumb->height;
    }
  }

  SecretBytes key(FILE_KEY_BYTES);
  SecretBytes nonce(FILE_NONCE_BYTES);
  random.fill(key.span());
  random.fill(nonce.span());
  // Room for the 16-byte tag: 300,000 plain bytes seal to 300,016, while `ref.size` keeps the
  // plain length.
  out.sealed.resize(bytes.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long sealed_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.sealed.data(), &sealed_length, bytes.data(), bytes.size(),
                                                 associated_data(), FILE_ASSOCIATED_DATA.size(), nullptr,
                                                 nonce.data(), key.data()) != 0)
    return fail(ENCRYPTION_FAILED_TEXT);
  out.sealed.resize(static_cast<std::size_t>(sealed_length));
  ref.key = base64_text(key.span());
  ref.nonce = base64_text(nonce.span());
  ref.sha256 = sha256_hex(out.sealed);
  return out;
}

boost::asio::awaitable<Result<SealedFile>> seal_file_on(boost::asio::thread_pool& blocking,
                                                        std::span<const std::uint8_t> bytes, std::string name,
                                                        Random& random) {
  // The lambda may capture by reference because this coroutine's frame, with its own copy of
  // `name`, stays alive until the pool is done. `random` is the caller's and must last as long.
  co_return co_await net::run_blocking(blocking, [&] { return seal_file(bytes, name, random); });
}

Result<SecretBytes> decrypt_file(const proto::FileRef& ref, std::span<const std::uint8_t> sealed) {
  ensure_sodium();
  if (sha256_hex(sealed) != ref.sha256) return fail(FILE_TAMPERED_TEXT);
  auto key = store::decode_base64(ref.key);
  if (!key) return key.error();
  auto nonce = store::decode_base64(ref.nonce);
  if (!nonce) return nonce.error();
  // libsodium takes no length for the key or nonce and reads fixed sizes, so shorter ones would be
  // read past their end.
  if (key->size() != FILE_KEY_BYTES || nonce->size() != FILE_NONCE_BYTES) return fail(BAD_FILE_KEY_TEXT);
  // Keeps the unsigned subtraction below from wrapping. Exactly 16 bytes is a valid length and
  // means an empty file.
  if (sealed.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES) return fail(FILE_NOT_OPENED_TEXT);

  SecretBytes plain(sealed.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long plain_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_length, nullptr, sealed.data(), sealed.size(),
                                                 associated_data(), FILE_ASSOCIATED_DATA.size(), nonce->data(),
                                                 key->data()) != 0)
    return fail(FILE_NOT_OPENED_TEXT);
  return plain;
}

Result<void> sanitize_file_ref(proto::FileRef& ref) {
  if (ref.size > FILE_MAX_BYTES || ref.blob.size() != 32 || ref.sha256.size() != 64)
    return fail(BAD_FILE_REF_TEXT);
  ref.name = sanitize_file_name(ref.name);

  std::string mime;
  for (char c : ref.mime) {
    // The cap counts kept characters. Spaces, controls and non-ASCII bytes are dropped, so
    // "text/plain; charset=utf-8" loses its space.
    if (mime.size() == MIME_MAX_CHARS) break;
    if (c >= 33 && c <= 126) mime.push_back(c);
  }
  ref.mime = std::move(mime);

  // The length is tested first, so an oversized thumbnail is never decoded. A bad optional field
  // is dropped and the reference survives.
  if (ref.thumb && (ref.thumb->size() > THUMB_MAX_CHARS || !drawable_thumbnail(*ref.thumb))) ref.thumb.reset();
  if (ref.waveform && (ref.waveform->size() > WAVEFORM_MAX_CHARS || !store::decode_base64(*ref.waveform)))
    ref.waveform.reset();
  // The bound is four hours.
  if (ref.duration_ms && *ref.duration_ms > DURATION_MAX_MS) ref.duration_ms.reset();
  // Must follow the cleaning of the type above, since it tests the cleaned text.
  if (ref.voice && !ref.mime.starts_with("audio/")) ref.voice = false;
  return {};
}

}  // namespace lumbrio::client::media
