// Trust in a server certificate comes from its pin alone: the digest of the
// whole certificate or of its SubjectPublicKeyInfo. Chain, validity period and
// host name are deliberately not checked; the TLS stack still verifies the
// server's handshake signature with the certificate's key.
#pragma once

#include "apps/desktop/net/server_address.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lumbrio::net {

inline constexpr std::string_view PIN_MISMATCH_TEXT =
    "sunucu sertifikası beklenen parmak iziyle eşleşmiyor (araya girilmiş olabilir)";

class PinnedCert {
 public:
  explicit PinnedCert(PinKind pin) : pin_(std::move(pin)) {}

  // Judges the end-entity certificate (DER); intermediates are never looked at.
  bool verify_cert(std::span<const std::uint8_t> der) const;

  // The handshake signature schemes offered, most preferred first (OpenSSL names).
  static std::string_view signature_schemes();

  const PinKind& pin() const noexcept { return pin_; }

 private:
  PinKind pin_;
};

// The SubjectPublicKeyInfo element of a certificate, found by a minimal DER
// walk; nothing when the encoding does not hold up.
std::optional<std::span<const std::uint8_t>> find_spki(std::span<const std::uint8_t> der);

Digest sha256(std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::net
