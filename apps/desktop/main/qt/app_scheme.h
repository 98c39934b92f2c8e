// The lumbrio://app origin: GET requests for the exact paths of the embedded
// front end, and for raw command answers, each once, under /_raw/{id};
// anything else is not found.
#pragma once

#include "base/secret_bytes.h"

#include <functional>
#include <optional>
#include <string_view>

#include <QSet>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace lumbrio::desktop {

// Registers the scheme with the web engine; before the application object exists.
void register_app_scheme();

// Hands out a raw answer by its id, once.
using RawAnswers = std::function<std::optional<SecretBytes>(std::string_view id)>;

class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  AppSchemeHandler(RawAnswers raw, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  void serve_raw(QWebEngineUrlRequestJob* job, std::string_view id);

  RawAnswers raw_;
  QSet<QString> paths_;  // "/index.html", ... as embedded
};

}  // namespace lumbrio::desktop
