// Widgets live on the window thread: every question goes there as a queued
// call, and the asking thread (one of the blocking pool) waits for its answer.
#include "apps/desktop/main/qt/qt_update_desktop.h"

#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/qt/main_window.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <future>
#include <memory>

namespace lumbrio::desktop {
namespace {

constexpr auto WINDOW_ANSWER_WAIT = std::chrono::seconds(1);

std::optional<update::WindowLook> look_at_main_window() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!dynamic_cast<MainWindow*>(widget)) continue;
    return update::WindowLook{widget->isVisible(), widget->isMinimized(), widget->isActiveWindow()};
  }
  return std::nullopt;
}

}  // namespace

void QtUpdateDesktop::show_notification(std::string_view title, std::string_view body) {
  log().info("{}: {}", title, body);
}

std::optional<update::WindowLook> QtUpdateDesktop::main_window() {
  auto answer = std::make_shared<std::promise<std::optional<update::WindowLook>>>();
  auto look = answer->get_future();
  QMetaObject::invokeMethod(qApp, [answer] { answer->set_value(look_at_main_window()); }, Qt::QueuedConnection);
  if (look.wait_for(WINDOW_ANSWER_WAIT) != std::future_status::ready) return std::nullopt;
  return look.get();
}

void QtUpdateDesktop::exit_app() {
  QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace lumbrio::desktop
