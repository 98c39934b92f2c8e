// `lumbrio-headless` as a child process with its own home, driven over its
// page socket with the frames the front end sends: the other side of a
// conversation, or a host a test kills and starts again. Every step has a
// time limit.
#pragma once

#include "tests/process/program_process.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::desktop::testing {

struct HeadlessOptions {
  std::vector<std::string> args = {};
  std::string output_name = "headless.out";  // the file under `home` its output is appended to
};

class HeadlessPeer {
 public:
  using Options = HeadlessOptions;

  // Starts `program` with its folders under `home`; none, with the reason in
  // `why`, when it could not start or never printed its first line.
  static std::unique_ptr<HeadlessPeer> start(const std::filesystem::path& program, const std::filesystem::path& home,
                                             Options options = {}, std::string* why = nullptr);
  // Ends it with SIGTERM (or, after kill(), only reaps it).
  ~HeadlessPeer();

  // The command's result as JSON; the error text as `error` when it failed;
  // none when the host did not answer.
  std::optional<std::string> invoke(std::string_view cmd, std::string_view args_json, std::string* error = nullptr);
  // The same for a command that takes headers (a JSON object) and a raw body.
  std::optional<std::string> invoke_raw(std::string_view cmd, std::string_view headers_json, std::string_view body,
                                        std::string* error = nullptr);

  // SIGKILL, then waits for the process to be gone.
  void kill();
  // SIGKILL alone, from any thread (an invoke may be waiting on another);
  // kill() on the owning thread reaps it afterwards.
  void send_kill() const;

  const std::filesystem::path& output() const { return output_; }

 private:
  HeadlessPeer(std::unique_ptr<ProgramProcess> process, std::filesystem::path output);
  bool write(std::string_view frame, bool text);
  std::optional<std::string> answer(std::uint64_t call, std::string* error);

  std::unique_ptr<ProgramProcess> process_;
  std::filesystem::path output_;
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  std::uint64_t next_call_ = 1;
};

}  // namespace lumbrio::desktop::testing
