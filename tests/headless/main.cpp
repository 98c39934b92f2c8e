// lumbrio-headless [--web DIR] [--check-commands] [--credentials DIR] [--call-window]
// The program's own back end (credentials in memory, or in
// files under DIR inside the temporary folder so that a restart opens the same
// profile), with its pages served on 127.0.0.1 for a browser. The first stdout
// line is {"url": the page with its token, "origin", "token"}; SIGINT or
// SIGTERM ends it. With --call-window the recording shell makes the kamera
// window when asked (a browser test then opens its page), else that fails
// and calls stay in the main window; every window request is printed as
// {"window": "call_window_open video=true ringing=false"} and the like, so
// are the main window's "show_main_window", "attention critical" and each
// "notification {title} | {body}".
#include "apps/desktop/main/back_end/back_end.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/environment.h"
#include "apps/desktop/main/language.h"
#include "apps/desktop/main/logging.h"
#include "apps/desktop/main/startup_options.h"
#include "apps/desktop/store/app_dirs.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/main/log_filter.h"
#include "base/hex.h"
#include "base/random.h"
#include "base/ui_text.h"
#include "proto/json_writer.h"
#include "tests/headless/check_commands.h"
#include "tests/headless/file_credential_store.h"
#include "tests/headless/http_server.h"
#include "tests/headless/recording_shell.h"
#include "tests/headless/test_control.h"
#include "tests/headless/web_root.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <array>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

namespace lumbrio::headless {
namespace {
namespace fs = std::filesystem;

fs::path default_web_root() {
  const fs::path dist = LUMBRIO_WEB_DIST;
  return fs::exists(dist / "index.html") ? dist : fs::path(LUMBRIO_WEB_PLACEHOLDER);
}

std::string random_token() {
  std::array<std::uint8_t, 32> bytes{};
  system_random().fill(bytes);
  return to_hex(bytes);
}

// The self-update without a window: notices go to the log, nothing is ever
// installed by itself, and an installation ends the host as it ends the program.
class HeadlessUpdateDesktop final : public update::Desktop {
 public:
  explicit HeadlessUpdateDesktop(boost::asio::io_context& io) : io_(io) {}
  void show_notification(std::string_view title, std::string_view body) override {
    std::cerr << title << ": " << body << "\n";
  }
  std::optional<update::WindowLook> main_window() override { return std::nullopt; }
  void exit_app() override { io_.stop(); }

 private:
  boost::asio::io_context& io_;
};

std::string first_line(const std::string& origin, const std::string& token) {
  proto::json::Writer w;
  w.begin_object();
  w.key("url");
  w.string(origin + "/index.html?token=" + token);
  w.key("origin");
  w.string(origin);
  w.key("token");
  w.string(token);
  w.end_object();
  return std::move(w).take();
}

int run(int argc, char** argv) {
  fs::path web_dir = default_web_root();
  bool check = false;
  bool call_window = false;
  std::optional<fs::path> credentials_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--web" && i + 1 < argc) {
      web_dir = argv[++i];
    } else if (arg == "--check-commands") {
      check = true;
    } else if (arg == "--call-window") {
      call_window = true;
    } else if (arg == "--credentials" && i + 1 < argc) {
      credentials_dir = argv[++i];
    } else {
      std::cerr << "usage: lumbrio-headless [--web DIR] [--check-commands] [--credentials DIR] [--call-window]\n";
      return 2;
    }
  }

  auto roaming = store::roaming_app_data_dir();
  const std::optional<fs::path> app_data = roaming ? std::optional(*roaming) : std::nullopt;
  set_english_ui(desktop::read_english_ui(desktop::language_file_path(app_data)));
  const desktop::Environment env = desktop::process_environment();
  const desktop::StartupOptions options = desktop::read_startup_options(env, {});
  desktop::install_logging(desktop::LogFilter::from_variable(env(desktop::LOG_FILTER_VARIABLE)),
                           desktop::prepare_log_file(options, app_data), false);

  auto web = WebRoot::load(web_dir);
  if (!web) {
    std::cerr << web.error().text() << "\n";
    return 1;
  }

  store::MemoryCredentialStore in_memory;
  std::unique_ptr<FileCredentialStore> in_files;
  if (credentials_dir) {
    auto opened = FileCredentialStore::open(*credentials_dir);
    if (!opened) {
      std::cerr << opened.error().text() << "\n";
      return 2;
    }
    in_files = std::move(*opened);
  }
  store::CredentialStore& credentials = in_files ? static_cast<store::CredentialStore&>(*in_files) : in_memory;

  boost::asio::io_context io;
  auto back_end = desktop::BackEnd::start(desktop::BackEndParts{
      .options = options,
      .env = env,
      .app_data = roaming,
      .credentials = credentials,
      .quit = [&io] { io.stop(); },
      .update_desktop = [&io](std::shared_ptr<desktop::Shell>) { return std::make_shared<HeadlessUpdateDesktop>(io); },
      .commands = check ? std::function(check_commands) : nullptr,
  });
  if (!back_end) {
    std::cerr << back_end.error().text() << "\n";
    return 101;
  }
  bridge::Host& host = (*back_end)->host();

  RecordingShell shell;
  shell.on_asked([](const std::string& json) { print_line("{\"asked\":" + json + "}"); });
  shell.allow_windows(call_window);
  shell.on_window([](const std::string& call) {
    proto::json::Writer w;
    w.begin_object();
    w.key("window");
    w.string(call);
    w.end_object();
    print_line(std::move(w).take());
  });
  shell.on_window_event([&host](std::string_view label, std::string_view event) {
    host.hub().emit_to(label, event, std::nullopt);
  });
  if (auto opened = (*back_end)->open(shell); !opened) {
    std::cerr << opened.error().text() << "\n";
  }

  const std::string token = random_token();
  HttpServer server(io, *web, host, token);
  server.on_page_closed([&shell](const std::string& label) {
    if (label == bridge::KAMERA_PAGE_LABEL) shell.kamera_page_closed();
  });
  server.start();
  print_line(first_line(server.origin(), token));
  boost::asio::co_spawn(io, read_test_control(host, shell), boost::asio::detached);
  io.run();

  (*back_end)->stop();  // before the shell goes
  return 0;
}

}  // namespace
}  // namespace lumbrio::headless

int main(int argc, char** argv) { return lumbrio::headless::run(argc, argv); }
