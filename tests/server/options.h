// How a test server is set up, and the faults a test can switch on.
#pragma once

#include <cstdint>
#include <functional>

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
};

struct Options {
  Transport transport = Transport::tls;
  CertFault cert_fault = CertFault::none;
  // Write absent optional members as null instead of leaving them out; the
  // client must read both.
  bool nulls_for_absent = false;
  // Unix milliseconds for envelope and "sent" times; the system clock when empty.
  std::function<std::int64_t()> clock = {};
};

}  // namespace lumbrio::testserver
