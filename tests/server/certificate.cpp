// Makes the test server's certificate with OpenSSL and digests it for pins.
#include "tests/server/certificate.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>

namespace lumbrio::testserver {
namespace {

constexpr long DAY = 24L * 60 * 60;

// The free function is part of the type, so the deleter holds no state. unique_ptr skips it for
// null, which lets a failed allocation reach `check` first.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// Encodes in two calls: a null output only asks for the length, then the second call writes. That
// call moves `out` past the bytes written, hence a separate pointer variable.
template <class T, int (*ToDer)(T*, unsigned char**)>
std::string der_of(T* object) {
  const int length = ToDer(object, nullptr);
  check(length > 0, "DER encoding");
  std::string der(static_cast<std::size_t>(length), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  ToDer(object, &out);
  return der;
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  check(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) == 1, "digest");
  // One char more than the digits, for the terminator sodium writes: a 32-byte digest needs 65,
  // and pop_back leaves 64.
  std::string hex(length * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest, length);
  hex.pop_back();
  return hex;
}

// These wrappers give the encoders the exact signature `der_of` takes as a template argument,
// whatever constness OpenSSL declares.
int x509_to_der(X509* x, unsigned char** out) { return i2d_X509(x, out); }
int spki_to_der(X509_PUBKEY* k, unsigned char** out) { return i2d_X509_PUBKEY(k, out); }
int pkcs8_to_der(PKCS8_PRIV_KEY_INFO* k, unsigned char** out) { return i2d_PKCS8_PRIV_KEY_INFO(k, out); }

}  // namespace

Certificate make_certificate(CertFault fault) {
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  Owned<X509, X509_free> cert(X509_new());
  check(cert != nullptr, "allocation");

  check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "version");
  std::uint64_t serial = 0;
  check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "serial");
  // The shift clears the top bit, so the DER integer needs no leading zero byte and fits in eight
  // bytes.
  check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial >> 1) == 1, "serial");

  const bool expired = fault == CertFault::expired;
  // An expired certificate runs from 30 days ago to one day ago, so it is well formed and fails on
  // its dates.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), expired ? -30 * DAY : -DAY);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), expired ? -DAY : 30 * DAY);
  check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

  const bool wrong_host = fault == CertFault::wrong_host;
  X509_NAME* name = X509_get_subject_name(cert.get());
  const auto* common_name = reinterpret_cast<const unsigned char*>(wrong_host ? "wrong-host.invalid" : "localhost");
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, common_name, -1, -1, 0) == 1, "subject");
  // Issuer equals subject because the certificate signs itself. The subject must be filled in
  // before this, since the name is copied.
  check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  Owned<X509_EXTENSION, X509_EXTENSION_free> san(X509V3_EXT_conf_nid(
      nullptr, &ctx, NID_subject_alt_name, wrong_host ? "DNS:wrong-host.invalid" : "DNS:localhost,IP:127.0.0.1"));
  check(san != nullptr && X509_add_ext(cert.get(), san.get(), -1) == 1, "subject alternative name");
  // Signing comes after every field and extension is set, because the signature covers them all.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

  Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> pkcs8(EVP_PKEY2PKCS8(key.get()));
  check(pkcs8 != nullptr, "private key encoding");

  Certificate out;
  out.der = der_of<X509, x509_to_der>(cert.get());
  out.key_der = der_of<PKCS8_PRIV_KEY_INFO, pkcs8_to_der>(pkcs8.get());
  out.cert_sha256 = sha256_hex(out.der);
  // The public key pointer belongs to `cert`, so it is not wrapped in `Owned`.
  out.spki_sha256 = sha256_hex(der_of<X509_PUBKEY, spki_to_der>(X509_get_X509_PUBKEY(cert.get())));
  return out;
}

}  // namespace lumbrio::testserver
