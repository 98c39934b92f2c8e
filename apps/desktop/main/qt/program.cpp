// Start-up, setup and shutdown of the desktop program. Nothing of the
// program's own runs before the language file is read; the web engine's
// switches are the program's own, never the command line's.
#include "apps/desktop/main/qt/program.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/app_pages.h"
#include "apps/desktop/main/back_end/back_end.h"
#include "apps/desktop/main/browser_env.h"
#include "apps/desktop/main/bridge/host.h"
#include "base/ui_text.h"
#include "apps/desktop/main/instance_handover.h"
#include "apps/desktop/main/instance_lock.h"
#include "apps/desktop/main/language.h"
#include "apps/desktop/main/logging.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/qt/app_scheme.h"
#include "apps/desktop/main/qt/qt_shell.h"
#include "apps/desktop/main/shell.h"
#include "apps/desktop/main/startup_options.h"
#include "apps/desktop/main/texts.h"
#include "apps/desktop/main/web_storage.h"
#include "apps/desktop/store/app_dirs.h"
#include "apps/desktop/store/keychain/keychain_credential_store.h"
#include "apps/desktop/store/private_files.h"


#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace lumbrio::desktop {
namespace fs = std::filesystem;
namespace {

// Takes the process along one fixed path: language, options and log, the single-instance lock, the
// engine's environment and URL scheme, then QApplication, back end, web profile and shell, and
// last the event loop. A start that fails to take the lock asks the running program to show itself
// and leaves with 0; the lock's holder answers such requests through a local socket. The back end
// owns the host that the profile's scheme handler and the shell both refer to, so shutdown drops
// the shell first, then the back end, then the profile.
constexpr int START_FAILED_EXIT = 101;
constexpr auto HANDOVER_WAIT = std::chrono::seconds(5);

// Atomic because Qt calls the message handler on whichever thread logs, while app_main sets the
// flag on the main thread.
std::atomic<bool> loop_running{false};
// The handler in force before on_qt_message, kept to pass messages on. Null until the install call
// has returned, hence the check before use.
QtMessageHandler qt_default_handler = nullptr;

// A fatal message of Qt's before the loop runs is a failed start.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Qt aborts the process once a fatal message has been handled. Leaving from here instead gives a
  // failed start its readable text and exit code 101.
  if (type == QtFatalMsg && !loop_running) {
    std::fprintf(stderr, "%s\n",
                 fmt::format(fmt::runtime(texts::APP_START_FAILED), message.toStdString()).c_str());
    // std::_Exit runs no destructors or exit handlers and need not flush open streams, so the text
    // is pushed out first.
    std::fflush(stderr);
    std::_Exit(START_FAILED_EXIT);
  }
  if (qt_default_handler) qt_default_handler(type, context, message);
}

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

// The web view's profile: storage in the state folder, an HTTP cache in
// memory, the app scheme, no downloads.
QWebEngineProfile* make_web_profile(RawAnswers raw) {
  auto storage = web_storage_dir();
  QWebEngineProfile* profile = nullptr;
  // A missing folder or a failed creation does not stop the start; either one leads to the profile
  // without storage.
  if (storage && store::create_private_dirs(*storage)) {
    profile = new QWebEngineProfile(QStringLiteral("main"));
    profile->setPersistentStoragePath(qpath(*storage / "data"));
    profile->setCachePath(qpath(*storage / "cache"));
  } else {
    log().warn("web görünümü klasörü yok, veriler kalıcı olmayacak");
    // A profile made without a storage name is off the record in Qt: cookies and page storage stay
    // in memory and are gone at exit.
    profile = new QWebEngineProfile();
  }
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  // The scheme is passed with its length, as a string view need not end in a null. The handler is
  // a child of the profile and is deleted with it.
  profile->installUrlSchemeHandler(QByteArray(APP_SCHEME.data(), static_cast<qsizetype>(APP_SCHEME.size())),
                                   new AppSchemeHandler(std::move(raw), profile));
  QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  return profile;
}

// Listens for second starts of the default profile.
std::unique_ptr<QLocalServer> listen_for_second_starts(const fs::path& socket, Shell& shell) {
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // On Unix a crashed program leaves its socket file behind, and listening on that name would then
  // fail. Removing it is right only because the caller holds the instance lock.
  QLocalServer::removeServer(qpath(socket));
  if (!server->listen(qpath(socket))) {
    log().warn("ikinci başlatma dinlenemiyor: {}", server->errorString().toStdString());
    return server;
  }
  // The callbacks keep a reference to the shell, so the server must be destroyed before the shell;
  // app_main does so.
  QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [srv = server.get(), &shell] {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* peer = srv->nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, &shell] {
        if (peer->readAll().contains("show")) shell.show_main_window();
      });
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    }
  });
  return server;
}

}  // namespace

int app_main(int argc, char** argv, bool devtools_build) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const bool restarted = take_restart_marker();
  auto roaming = store::roaming_app_data_dir();
  const std::optional<fs::path> app_data = roaming ? std::optional(*roaming) : std::nullopt;
  set_english_ui(read_english_ui(language_file_path(app_data)));

  const Environment env = process_environment();
  const StartupOptions options = read_startup_options(env, arguments);
  install_logging(LogFilter::from_variable(env(LOG_FILTER_VARIABLE)), prepare_log_file(options, app_data),
                  stderr_colours(env));

  // Declared at function level so that the lock is held through the whole shutdown, until app_main
  // returns.
  std::optional<InstanceLock> instance;
  // Set only once the lock is taken. A start that runs without the lock therefore never removes or
  // takes over another program's socket.
  std::optional<fs::path> socket;
  if (single_instance_wanted(options)) {
    if (auto dir = instance_dir(); !dir) {
      log().warn("tek örnek denetimi yapılamıyor: {}", dir.error().for_log());
    } else {
      // A restarted program waits for its exiting parent to let go.
      const auto wait = restarted ? std::chrono::milliseconds(RESTART_LOCK_WAIT) : std::chrono::milliseconds(0);
      auto acquired = InstanceLock::acquire(*dir / INSTANCE_LOCK_FILE, wait);
      if (!acquired) {
        // The exit code is 0 even when the running program cannot be reached; that failure is only
        // logged, and no second program is started.
        if (!ask_running_instance_to_show(*dir / INSTANCE_SOCKET, HANDOVER_WAIT)) {
          log().warn("çalışan uygulamaya ulaşılamadı");
        }
        return 0;
      }
      instance.emplace(std::move(*acquired));
      socket = *dir / INSTANCE_SOCKET;
    }
  }

  if (prepare_browser_environment(devtools_build)) {
    log().warn("root olarak çalışıyor: web görünümü korumalı alan olmadan açılıyor");
  }
  // Qt WebEngine needs custom schemes registered before the application object is made.
  register_app_scheme();
  // Installed ahead of QApplication, whose constructor can already raise a fatal message, for
  // example when no display can be opened.
  qt_default_handler = qInstallMessageHandler(on_qt_message);
  // The program name alone: the engine takes no switch from the command line.
  int qt_argc = 1;
  // QApplication keeps referring to the argument count and array, so both are locals that outlive
  // `app`.
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setApplicationName(QString::fromUtf8(PRODUCT_NAME.data()));
  QApplication::setApplicationVersion(QString::fromUtf8(APP_VERSION.data()));
  // Desktops match the window and its notifications to the menu entry by this name.
  QApplication::setDesktopFileName(QString::fromUtf8(APP_IDENTIFIER.data()));
  // The main window decides when its close ends the program (hidden to the tray, it does not).
  QApplication::setQuitOnLastWindowClosed(false);

  store::KeychainCredentialStore credentials;
  // `quit` queues the exit, so it works from any thread, and a call made before the loop starts
  // takes effect once it runs. A direct exit would be lost then.
  auto back_end = BackEnd::start(BackEndParts{
      .options = options,
      .env = env,
      .app_data = roaming,
      .credentials = credentials,
      .quit = [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection); },
  });
  if (!back_end) {
    log().error(fmt::runtime(texts::SETUP_FAILED), back_end.error().for_log());
    std::fprintf(stderr, "%s\n", fmt::format(fmt::runtime(texts::SETUP_FAILED), back_end.error().text()).c_str());
    return START_FAILED_EXIT;
  }
  bridge::Host& host = (*back_end)->host();
  QWebEngineProfile* web_profile =
      make_web_profile([&host](std::string_view id) { return host.take_raw_answer(id); });
  auto shell = std::make_unique<QtShell>(web_profile, host);
  if (auto opened = (*back_end)->open(*shell); !opened) {
    log().error(fmt::runtime(texts::SETUP_FAILED), opened.error().for_log());
    std::fprintf(stderr, "%s\n", fmt::format(fmt::runtime(texts::SETUP_FAILED), opened.error().text()).c_str());
    (*back_end)->stop();
    // Same order as the normal shutdown below: stop the back end, then drop the shell, the back
    // end and the profile.
    shell.reset();
    back_end->reset();
    delete web_profile;
    return START_FAILED_EXIT;
  }
  std::unique_ptr<QLocalServer> second_starts;
  if (socket) second_starts = listen_for_second_starts(*socket, *shell);

  // From here on a fatal message goes to Qt's own handler and no longer counts as a failed start.
  loop_running = true;
  const int code = QApplication::exec();

  second_starts.reset();
  (*back_end)->stop();
  shell.reset();  // the page goes before its profile, and detaches from the host
  // Only after the shell, whose windows still use the host while they are destroyed.
  back_end->reset();
  // The profile has no parent, so it is deleted by hand, while the application object still
  // exists.
  delete web_profile;
  return code;
}

}  // namespace lumbrio::desktop
