// Runs a test server until it is killed, printing where clients reach it.
//   lumbrio-test-server [--plain] [--expired] [--wrong-host] [--nulls]
#include "tests/server/test_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
  using namespace lumbrio::testserver;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--plain") {
      options.transport = Transport::plain;
    } else if (arg == "--expired") {
      options.cert_fault = CertFault::expired;
    } else if (arg == "--wrong-host") {
      options.cert_fault = CertFault::wrong_host;
    } else if (arg == "--nulls") {
      options.nulls_for_absent = true;
    } else {
      std::cerr << "usage: lumbrio-test-server [--plain] [--expired] [--wrong-host] [--nulls]\n";
      return 2;
    }
  }

  TestServer server(options);
  server.start();
  std::cout << "url: " << server.url() << "\n";
  if (options.transport == Transport::tls) {
    std::cout << "cert pin: " << server.cert_pin() << "\n"
              << "spki pin: " << server.spki_pin() << "\n";
  }
  std::cout << "address: " << server.address() << std::endl;

  boost::asio::io_context signals_context;
  boost::asio::signal_set signals(signals_context, SIGINT, SIGTERM);
  signals.async_wait([](const boost::system::error_code&, int) {});
  signals_context.run();
  server.stop();
  return 0;
}
