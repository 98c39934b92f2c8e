// The self-signed certificate a TLS test server presents, made at start, and
// the two pin digests a client's address carries for it.
#pragma once

#include "tests/server/options.h"

#include <string>

namespace lumbrio::testserver {

struct Certificate {
  std::string der;          // the whole certificate
  std::string key_der;      // its private key, PKCS#8
  std::string cert_sha256;  // SHA-256 of `der`, 64 lowercase hex digits
  std::string spki_sha256;  // SHA-256 of the DER SubjectPublicKeyInfo, same form
};

// An ECDSA P-256 certificate for localhost and 127.0.0.1, valid from a day ago
// for thirty days; `fault` makes it expired or issued for another host name.
Certificate make_certificate(CertFault fault);

}  // namespace lumbrio::testserver
