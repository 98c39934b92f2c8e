// Page start for both windows: language first, then the command channel,
// the dictionary, and only then the window's own modules, so texts built
// when those load are already translated.
import { h, render } from 'preact';
import { useTransport } from './api/transport.js';
import { api } from './api/commands.js';
import { applyStoredAppearance } from './appearance/appearance.js';
import { installNativeDialogs } from './api/dialogs.js';
import { isCallWindowPage } from './api/windows.js';
import { connectTransport } from './bridge/connect.js';
import { enableTestHooks, exposeForTests } from './bridge/test_hooks.js';
import { loadDictionary } from './i18n/dictionary.js';
import './i18n/lang.js';

// The web view's own menu only where text can be selected or typed.
document.addEventListener('contextmenu', (event) => {
  if (!event.target.closest?.('input, textarea, .text')) event.preventDefault();
});

// The saved look first, so even the first frame is drawn in it.
applyStoredAppearance();

const transport = connectTransport(window);
useTransport(transport);
installNativeDialogs(window);
if (transport.kind === 'test') {
  enableTestHooks(window);
  exposeForTests({ api, transport });
}

await loadDictionary();
const camera = isCallWindowPage(window);
const { default: Root } = camera ? await import('./camera/CameraWindow.jsx') : await import('./app/App.jsx');
render(h(Root, null), document.getElementById('root'));
