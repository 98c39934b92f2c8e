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
#include "apps/desktop/main/browser_env.h"
#include "apps/desktop/main/qt/bridge_object.h"
#include "apps/desktop/main/qt/web_channel.h"
#include "bench/qt_channel/echo_object.h"
#include "bench/support/opened_host.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>

namespace lumbrio::desktop::bench {
namespace {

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
  client::bench::OpenedHost backend;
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
