// Pin checks over the server's end-entity certificate.
#include "apps/desktop/net/pinned_cert.h"

#include <openssl/sha.h>

#include <algorithm>

namespace lumbrio::net {
namespace {

// One DER element header: where its contents start and how long they are.
struct Header {
  // Both offsets count from the start of the span given to read_header, so content + length is the
  // position just after the element.
  std::size_t content = 0;
  std::size_t length = 0;
};

// The tag byte at `at` is not examined; callers that care about the tag check it themselves.
std::optional<Header> read_header(std::span<const std::uint8_t> in, std::size_t at) {
  if (in.size() < at + 2) return std::nullopt;
  const std::uint8_t first = in[at + 1];
  Header h;
  if (first < 0x80) {
    h.content = at + 2;
    h.length = first;
  } else {
    // Long form: the low bits give the number of length bytes. For 82 01 0A, n is 2, the length is
    // 0x010A = 266 and the contents start at at + 4. Indefinite length (0x80) gives n = 0 and is
    // refused.
    const std::size_t n = first - 0x80u;
    if (n < 1 || n > 4 || in.size() < at + 2 + n) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) h.length = h.length << 8 | in[at + 2 + i];
    h.content = at + 2 + n;
  }
  // content is at most in.size() here, so the subtraction cannot wrap, while adding the length to
  // content might on a 32-bit size.
  if (h.length > in.size() - h.content) return std::nullopt;
  return h;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> find_spki(std::span<const std::uint8_t> der) {
  const auto cert = read_header(der, 0);
  if (!cert || cert->length < 2) return std::nullopt;
  const auto cert_body = der.subspan(cert->content, cert->length);
  const auto tbs = read_header(cert_body, 0);
  // An empty body is refused because body[0] is read below.
  if (!tbs || tbs->length == 0) return std::nullopt;
  const auto body = cert_body.subspan(tbs->content, tbs->length);
  std::size_t at = 0;
  auto skip = [&]() -> bool {
    const auto h = read_header(body, at);
    if (!h) return false;
    at = h->content + h->length;
    return true;
  };
  // The version is optional in X.509; without it the walk starts at the serial number.
  if (body[0] == 0xA0 && !skip()) return std::nullopt;  // explicit version
  for (int i = 0; i < 5; ++i)  // serial, signature algorithm, issuer, validity, subject
    if (!skip()) return std::nullopt;
  if (at >= body.size() || body[at] != 0x30) return std::nullopt;
  const auto spki = read_header(body, at);
  if (!spki) return std::nullopt;
  // The result starts at the tag, so the digest covers the header too. It is a view into der and
  // lives only as long as those bytes.
  return body.subspan(at, spki->content + spki->length - at);
}

Digest sha256(std::span<const std::uint8_t> bytes) {
  Digest d{};
  SHA256(bytes.data(), bytes.size(), d.data());
  return d;
}

bool PinnedCert::verify_cert(std::span<const std::uint8_t> der) const {
  if (pin_.kind == PinKind::Kind::Cert) return !pin_.digests.empty() && sha256(der) == pin_.digests.front();
  const auto spki = find_spki(der);
  if (!spki) return false;
  const Digest d = sha256(*spki);
  // Any one of the listed key digests is enough.
  return std::find(pin_.digests.begin(), pin_.digests.end(), d) != pin_.digests.end();
}

std::string_view PinnedCert::signature_schemes() {
  return "ecdsa_secp384r1_sha384:ecdsa_secp256r1_sha256:ed25519:rsa_pss_rsae_sha512:rsa_pss_rsae_sha384:"
         "rsa_pss_rsae_sha256:rsa_pkcs1_sha512:rsa_pkcs1_sha384:rsa_pkcs1_sha256";
}

}  // namespace lumbrio::net
