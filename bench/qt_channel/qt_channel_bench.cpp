// A command's round trip through the program's web channel against a bare
// echo on the same channel, in one Qt process on a private display:
//  - program: the page calls `get_settings` through the front end's own Qt
//    transport (bridge/qt_transport.js) on the program's bridge object,
//    offered by the program's channel set-up, over the bridge host with one
//    opened account, as the program's window does;
//  - echo: an object with the bridge object's signatures on the same channel
//    answers every call at once with the same answer text, through the same
//    promise map.
// Rounds of 640 calls one at a time and in groups of 64 in flight, each side
// in turn; medians of 5 rounds in µs per call, and each program figure over
// the echo's (the goal: within 2x).
#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/browser_env.h"
#include "apps/desktop/main/qt/bridge_object.h"
#include "apps/desktop/main/qt/web_channel.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "bench/qt_channel/echo_object.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <boost/asio/thread_pool.hpp>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>

namespace lumbrio::desktop::bench {
namespace {

namespace asio = boost::asio;

QString read_text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "bench_qt_channel: %s not found\n", qPrintable(path));
    std::exit(1);
  }
  return QString::fromUtf8(file.readAll());
}

// The front end's Qt transport and its byte helpers as one classic script.
QString transport_script() {
  const QString src = QStringLiteral(LUMBRIO_WEB_SRC "/bridge/");
  QString script = read_text(src + "bytes.js") + "\n" + read_text(src + "qt_transport.js");
  QStringList kept;
  for (const QString& line : script.split('\n')) {
    if (line.startsWith(QStringLiteral("import "))) continue;
    kept << (line.startsWith(QStringLiteral("export ")) ? line.mid(7) : line);
  }
  return kept.join('\n');
}

// One opened account behind a bridge host, on pools of their own.
struct Backend {
  asio::thread_pool tasks{2};
  asio::thread_pool blocking{2};
  store::testing::TempDir root;
  store::MemoryCredentialStore credentials;
  std::shared_ptr<bridge::EventHub> hub = std::make_shared<bridge::EventHub>();
  std::shared_ptr<accounts::Accounts> accounts;
  std::unique_ptr<bridge::Host> host;

  Backend() {
    const client::ClientEnv env{.runtime = tasks.get_executor(), .blocking = blocking, .app_handle = hub};
    auto opened = client::open_account(env, root.path() / "p", "p", credentials);
    if (!opened) std::abort();
    accounts = std::make_shared<accounts::Accounts>(
        accounts::AccountsConfig{.app_handle = hub, .root = root.path(), .prefix = "", .fixed = true, .open = {}},
        std::vector<accounts::AccountPtr>{*opened}, "p");
    host = std::make_unique<bridge::Host>(
        bridge::HostConfig{.hub = hub, .accounts = accounts, .runtime = tasks.get_executor(), .blocking = blocking});
  }
  ~Backend() {
    host.reset();
    tasks.stop();
    tasks.join();
    blocking.join();
  }
};

void print(const QJsonObject& figures) {
  if (figures.contains("error")) {
    std::fprintf(stderr, "bench_qt_channel: %s\n", qPrintable(figures["error"].toString()));
    return;
  }
  for (const char* in_flight : {"1", "64"}) {
    const double program = figures[QStringLiteral("program_") + in_flight].toDouble();
    const double echo = figures[QStringLiteral("echo_") + in_flight].toDouble();
    std::printf("%2s in flight: program %.1f µs, bare echo %.1f µs per call, program/echo %.2fx\n", in_flight, program,
                echo, program / echo);
  }
}

int run(int argc, char** argv) {
  spdlog::set_level(spdlog::level::warn);
  prepare_browser_environment(false);
  QApplication app(argc, argv);
  Backend backend;
  QWebEngineProfile profile;  // off the record
  int code = 1;
  {
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    auto* channel_bridge = new BridgeObject(*backend.host, QStringLiteral("main"), page);
    offer_bridge(*page, *channel_bridge);
    EchoObject echo;
    page->webChannel()->registerObject(QStringLiteral("echo"), &echo);
    QObject::connect(&echo, &EchoObject::reported, &app, [&](const QString& figures) {
      const auto parsed = QJsonDocument::fromJson(figures.toUtf8()).object();
      print(parsed);
      code = parsed.contains("error") ? 1 : 0;
      QCoreApplication::quit();
    });
    QTimer::singleShot(10 * 60 * 1000, &app, [] {
      std::fprintf(stderr, "bench_qt_channel: no figures within 10 minutes\n");
      QCoreApplication::quit();
    });
    QString html = read_text(QStringLiteral(LUMBRIO_BENCH_DIR "/channel_page.html"));
    html.replace(QStringLiteral("/*TRANSPORT*/"), transport_script());
    page->setHtml(html);
    view.resize(400, 300);
    view.show();
    QApplication::exec();
  }
  return code;
}

}  // namespace
}  // namespace lumbrio::desktop::bench

int main(int argc, char** argv) { return lumbrio::desktop::bench::run(argc, argv); }
