// Runs a test server until it is killed, printing where clients reach it.
//   lumbrio-test-server [--plain] [--expired] [--wrong-host] [--nulls]
//                       [--turn URL --turn-user NAME --turn-credential SECRET]
// With --turn, "ice_servers" answers that relay. Lines on standard input
// change it while the server runs: "relay off" (no server at all), "relay on".
#include "tests/server/test_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/signal_set.hpp>

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns the arguments into options and at most one relay, starts the server, prints where it is
// reached, then blocks until SIGINT or SIGTERM. Signals and standard input share one io_context
// that only the main thread runs, so a relay command and a shutdown never overlap. The server is
// stopped after that loop has ended, when no command can reach it any more.
constexpr const char* USAGE =
    "usage: lumbrio-test-server [--plain] [--expired] [--wrong-host] [--nulls]"
    " [--turn URL --turn-user NAME --turn-credential SECRET]\n";

// Follows the lines of standard input until it ends; a standard input that
// cannot be watched (a file, /dev/null) changes nothing.
class RelayCommands {
 public:
  RelayCommands(boost::asio::io_context& context, lumbrio::testserver::TestServer& server,
                std::vector<lumbrio::testserver::IceServer> relay)
      : input_(context), server_(server), relay_(std::move(relay)) {
    // The descriptor object closes what it owns; a duplicate keeps the process's own standard
    // input open.
    const int fd = ::dup(STDIN_FILENO);
    boost::system::error_code ec;
    input_.assign(fd, ec);
    // A failed assign has not taken ownership, so the duplicate is closed here.
    if (ec) ::close(fd);
    else read();
  }

 private:
  void read() {
    // A read may bring in more than one line. n counts up to and including the newline: for "relay
    // off\nrel" it is 10, the command is the first 9 characters, and "rel" stays in line_ for the
    // next read.
    boost::asio::async_read_until(input_, boost::asio::dynamic_buffer(line_), '\n',
                                  [this](const boost::system::error_code& ec, std::size_t n) {
                                    // End of input ends the chain of reads; the pending signal
                                    // wait still keeps the loop, and so the server, running.
                                    if (ec) return;
                                    const std::string line = line_.substr(0, n - 1);
                                    line_.erase(0, n);
                                    if (line == "relay off") server_.set_ice_servers({});
                                    if (line == "relay on") server_.set_ice_servers(relay_);
                                    read();
                                  });
  }

  boost::asio::posix::stream_descriptor input_;
  lumbrio::testserver::TestServer& server_;
  std::vector<lumbrio::testserver::IceServer> relay_;
  // The pending read writes into this string through a reference, so it must live as long as the
  // read does.
  std::string line_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace lumbrio::testserver;
  Options options;
  IceServer turn;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that lacks its value matches no branch below and ends in the usage text.
    const bool has_value = i + 1 < argc;
    if (arg == "--plain") {
      options.transport = Transport::plain;
    } else if (arg == "--expired") {
      options.cert_fault = CertFault::expired;
    } else if (arg == "--wrong-host") {
      options.cert_fault = CertFault::wrong_host;
    } else if (arg == "--nulls") {
      options.nulls_for_absent = true;
    } else if (arg == "--turn" && has_value) {
      // Repeating the option adds another URL to the same relay.
      turn.urls.emplace_back(argv[++i]);
    } else if (arg == "--turn-user" && has_value) {
      turn.username = argv[++i];
    } else if (arg == "--turn-credential" && has_value) {
      turn.credential = argv[++i];
    } else {
      std::cerr << USAGE;
      return 2;
    }
  }
  // The relay needs a URL, a name and a credential together, or none of them.
  const bool relay_given = !turn.urls.empty() && turn.username && turn.credential;
  const bool none_given = turn.urls.empty() && !turn.username && !turn.credential;
  if (!relay_given && !none_given) {
    std::cerr << USAGE;
    return 2;
  }

  TestServer server(options);
  std::vector<IceServer> relay;
  if (!turn.urls.empty()) relay.push_back(turn);
  server.set_ice_servers(relay);
  server.start();
  std::cout << "url: " << server.url() << "\n";
  if (options.transport == Transport::tls) {
    std::cout << "cert pin: " << server.cert_pin() << "\n"
              << "spki pin: " << server.spki_pin() << "\n";
  }
  // Flushes, so a program reading through a pipe sees the lines before this one blocks.
  std::cout << "address: " << server.address() << std::endl;

  boost::asio::io_context signals_context;
  RelayCommands commands(signals_context, server, relay);
  boost::asio::signal_set signals(signals_context, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) { signals_context.stop(); });
  signals_context.run();
  server.stop();
  return 0;
}
