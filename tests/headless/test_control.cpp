/*
 * Lets a test steer the host through standard input, one JSON line at a time. read_test_control()
 * parses each line into a ControlLine, passes answers to the shell and dropped paths to the host,
 * then acknowledges through print_line(), which other threads may use as well.
 */
#include "tests/headless/test_control.h"

#include "proto/json_codec.h"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <unistd.h>

#include <iostream>
#include <istream>
#include <mutex>
#include <optional>
#include <vector>

namespace lumbrio::headless {

// Both members may be set in one line; the answer is then handled before the drop.
struct ControlLine {
  std::optional<RecordingShell::DialogAnswer> answer;
  std::optional<std::vector<std::string>> drop;
};

}  // namespace lumbrio::headless

namespace lumbrio::proto::json {
template <>
struct Record<headless::RecordingShell::DialogAnswer> {
  static constexpr std::string_view name = "DialogAnswer";
  // Both fields may be left out, so {"answer":{}} gives no paths and ok false, which cancels.
  static constexpr auto fields = std::tuple{field("paths", &headless::RecordingShell::DialogAnswer::paths, defaulted),
                                            field("ok", &headless::RecordingShell::DialogAnswer::ok, defaulted)};
};
template <>
struct Record<headless::ControlLine> {
  static constexpr std::string_view name = "ControlLine";
  static constexpr auto fields =
      std::tuple{field("answer", &headless::ControlLine::answer), field("drop", &headless::ControlLine::drop)};
};
}  // namespace lumbrio::proto::json

namespace lumbrio::headless {

// One mutex for all callers keeps lines whole, and std::endl flushes so that a reader on a pipe
// sees each line at once.
void print_line(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::cout << line << std::endl;
}

boost::asio::awaitable<void> read_test_control(bridge::Host& host, RecordingShell& shell) {
  namespace asio = boost::asio;
  // The descriptor closes what it owns, so it gets a duplicate and standard input itself stays
  // open.
  asio::posix::stream_descriptor input(co_await asio::this_coro::executor, ::dup(STDIN_FILENO));
  asio::streambuf buffer;
  for (std::uint64_t n = 1;; ++n) {
    boost::system::error_code ec;
    co_await asio::async_read_until(input, buffer, '\n', asio::redirect_error(asio::use_awaitable, ec));
    // At the end of input, a last line without its newline is dropped.
    if (ec) co_return;
    std::istream in(&buffer);
    std::string text;
    // A read may bring in more than one line; getline takes the first and the rest stays in the
    // buffer for the next round.
    std::getline(in, text);
    if (auto line = proto::json::from_json<ControlLine>(text)) {
      if (line->answer) shell.answer_dialog(std::move(*line->answer));
      if (line->drop) host.files_dropped(*line->drop);
    } else {
      // A line that cannot be parsed is reported here and still counted and acknowledged below, so
      // the numbering stays in step with the sender.
      std::cerr << "test control: " << line.error().text() << "\n";
    }
    print_line("{\"done\":" + std::to_string(n) + "}");
  }
}

}  // namespace lumbrio::headless
