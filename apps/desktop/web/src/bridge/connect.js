// Picks the transport: the Qt web channel inside the program, otherwise the
// test host's socket with the token from the page address, which also tells
// the host whether this is the kamera window's page.
import { createQtTransport } from './qt_transport.js';
import { createTestTransport } from './test_transport.js';

export function connectTransport(win = window) {
  if (win.qt?.webChannelTransport) {
    return createQtTransport({ channelTransport: win.qt.webChannelTransport, QWebChannel: win.QWebChannel });
  }
  const token = new URLSearchParams(win.location.search).get('token') ?? '';
  const page = win.location.hash === '#kamera' ? '?page=kamera' : '';
  return createTestTransport({ url: `ws://${win.location.host}/_bridge${page}`, token });
}
