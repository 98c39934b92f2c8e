// A page's command channel: the web channel with the bridge object
// `lumbrio`, and Qt's qwebchannel.js put into every document before the
// page's own scripts, so the page can reach it under its strict policy.
#pragma once

class QWebEnginePage;

namespace lumbrio::desktop {

class BridgeObject;

// Also attaches the bridge anew whenever a new document starts loading.
void offer_bridge(QWebEnginePage& page, BridgeObject& bridge);

}  // namespace lumbrio::desktop
