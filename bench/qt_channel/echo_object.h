// The bare side of the channel pair: an object with the bridge object's call
// and answer signatures that answers every call at once with a fixed body.
#pragma once

#include <QObject>
#include <QString>

namespace lumbrio::desktop::bench {

class EchoObject final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  Q_INVOKABLE void invoke(double call, const QString&, const QString&) { Q_EMIT answer(call, ok_, body_); }
  // What every later answer carries: the command's answer, so both sides move the same bytes.
  Q_INVOKABLE void setBody(const QString& body) { body_ = body; }
  // The page's figures; the program ends once they are in.
  Q_INVOKABLE void report(const QString& figures) { Q_EMIT reported(figures); }

 Q_SIGNALS:
  void answer(double call, const QString& kind, const QString& body);
  void reported(const QString& figures);

 private:
  const QString ok_ = QStringLiteral("ok");
  QString body_ = QStringLiteral("{}");
};

}  // namespace lumbrio::desktop::bench
