// qwebchannel.js comes from the WebChannel module's own resources.
#include "apps/desktop/main/qt/web_channel.h"

#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/qt/bridge_object.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace lumbrio::desktop {
namespace {

// Connects a page to the native bridge in two independent steps: the client script is injected
// from a resource, then a channel carrying the bridge is set on the page. If the resource cannot
// be read, the error is logged and the channel is still set.
const QString CHANNEL_SCRIPT = QStringLiteral(":/qtwebchannel/qwebchannel.js");

}  // namespace

void offer_bridge(QWebEnginePage& page, BridgeObject& bridge) {
  QFile file(CHANNEL_SCRIPT);
  if (file.open(QIODevice::ReadOnly)) {
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The same world as the channel below; scripts in another world would not share these globals
    // with the page.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page.scripts().insert(script);
  } else {
    log().error("qwebchannel.js bulunamadı: sayfa arka uca ulaşamayacak");
  }
  // The page is the parent and deletes the channel; the bridge is only registered, so its owner
  // keeps it alive.
  auto* channel = new QWebChannel(&page);
  channel->registerObject(QStringLiteral("lumbrio"), &bridge);
  page.setWebChannel(channel, QWebEngineScript::MainWorld);
  // With the bridge as context object, its destruction ends the connection, so the captured
  // reference is not used afterwards.
  QObject::connect(&page, &QWebEnginePage::loadStarted, &bridge, [&bridge] { bridge.reattach(); });
}

}  // namespace lumbrio::desktop
