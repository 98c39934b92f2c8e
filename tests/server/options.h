// How a test server is set up, and the faults a test can switch on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumbrio::testserver {

enum class Transport { tls, plain };

// What is wrong with the certificate made at start; the client trusts the pin only,
// so every kind must still connect.
enum class CertFault { none, expired, wrong_host };

// How the server treats every request with a given "op".
enum class RequestFault {
  none,
  silent,           // read and never answered
  empty_res,        // answered with a "res" that has neither "ok" nor "err"
  unreadable,       // answered with a frame that is no JSON
  drop_connection,  // the connection is cut instead of answering
  held,             // read, then served and answered in arrival order at TestServer::release_held
};

// How the blob requests go wrong; each is off at its zero.
struct BlobFaults {
  std::size_t wrong_kind_at = 0;  // the n-th blob request from now (1 = the next) gets an "ok" answer
  std::uint64_t total_extra = 0;  // every "blob_chunk" announces this many bytes more than stored
  std::size_t piece_extra = 0;    // every "blob_chunk" piece is this many bytes longer than asked, where stored
};

// How the parked-box fetch goes wrong; each is off at its zero.
struct RestoreFaults {
  bool any_proof = false;                 // every proof is taken, right or wrong
  std::optional<std::uint64_t> size = {};  // "restore_ready" announces this size instead of the box's
};

// What the TLS side offers, for tests of what a client refuses. Empty texts
// and zero versions keep OpenSSL's defaults (TLS 1.2 and 1.3).
struct TlsOffer {
  int min_version = 0;  // OpenSSL's version numbers, such as 0x0302 for TLS 1.1
  int max_version = 0;
  std::string ciphers = {};  // TLS 1.2 and older, OpenSSL's cipher-list syntax
  std::string suites = {};   // TLS 1.3
  std::string groups = {};
};

struct Options {
  Transport transport = Transport::tls;
  CertFault cert_fault = CertFault::none;
  // Write absent optional members as null instead of leaving them out; the
  // client must read both.
  bool nulls_for_absent = false;
  // Unix milliseconds for envelope and "sent" times; the system clock when empty.
  std::function<std::int64_t()> clock = {};
  TlsOffer tls_offer = {};
};

}  // namespace lumbrio::testserver
