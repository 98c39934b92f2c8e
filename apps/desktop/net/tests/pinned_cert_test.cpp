// The key-pin walk over certificates of both encodings of the version.
#include "apps/desktop/net/pinned_cert.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

namespace lumbrio::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `spki` is encoded from the key by itself, not cut out of `cert`, so it is an independent answer
// to compare the walk with.
struct Made {
  Bytes cert;
  Bytes spki;
};

// A self-signed certificate; version 1 leaves the version field out of the DER.
Made certificate(long version) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
  // Version 1 is the DER default and is omitted when encoded. The constant is the encoded number,
  // 0 for version 1, hence the `version + 1` in the test's messages.
  if (version != X509_VERSION_1) X509_set_version(x.get(), version);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 7);
  X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 3600);
  X509_NAME* name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("pin"), -1, -1, 0);
  X509_set_issuer_name(x.get(), name);
  X509_set_pubkey(x.get(), key.get());
  // Signed last, since the signature covers the fields set above.
  X509_sign(x.get(), key.get(), EVP_sha256());
  auto der = [](auto* object, auto encode) {
    // OpenSSL's encoders return the length when given null, and on the second call write there and
    // move the pointer past the end. `at` takes that move, so `out` keeps its start.
    Bytes out(static_cast<std::size_t>(encode(object, nullptr)));
    unsigned char* at = out.data();
    encode(object, &at);
    return out;
  };
  return {der(x.get(), [](X509* c, unsigned char** p) { return i2d_X509(c, p); }),
          der(key.get(), [](EVP_PKEY* k, unsigned char** p) { return i2d_PUBKEY(k, p); })};
}

TEST(KeyPinWalk, FindsTheKeyWithAndWithoutAVersionField) {
  for (const long version : {X509_VERSION_1, X509_VERSION_3}) {
    const Made made = certificate(version);
    ASSERT_FALSE(made.cert.empty());
    const auto spki = find_spki(made.cert);
    ASSERT_TRUE(spki) << "version " << version + 1;
    EXPECT_EQ(Bytes(spki->begin(), spki->end()), made.spki) << "version " << version + 1;
    // Checks the same bytes through the whole pin check: the digest of the key must match the one
    // taken from the certificate.
    const PinnedCert pin(PinKind{PinKind::Kind::Spki, {sha256(made.spki)}});
    EXPECT_TRUE(pin.verify_cert(made.cert));
  }
}

}  // namespace
}  // namespace lumbrio::net
