// The call window's bridge made from this page's objects: the engine, the
// stores, the window events and the web view's peer connection.
import { api } from '../api/commands.js';
import { onEvent } from '../api/events.js';
import { emitToWindow, FROM_CALL_WINDOW, TO_CALL_WINDOW } from '../api/windows.js';
import { lockStore } from '../lock/lock_store.js';
import { mainStore } from '../store/main_store.js';
import { callStore } from './call_store.js';
import { callEngine } from './engine.js';
import { logProblem } from './problems.js';
import { createWindowBridge } from './window_bridge.js';
import { callWindowStore } from './window_store.js';

export const WINDOW_CLOSED_EVENT = 'kamera-kapandi';

/** Starts the call window's side in the main window; returns the function that stops it. */
export function startCallWindow() {
  const bridge = createWindowBridge({
    api,
    store: callStore,
    windowStore: callWindowStore,
    lock: lockStore,
    engine: callEngine,
    emit: (message) => emitToWindow('kamera', TO_CALL_WINDOW, message),
    RTCPeerConnectionImpl: globalThis.RTCPeerConnection,
    context: () => ({ convs: mainStore.get().convs, ownId: mainStore.ownId(), myName: mainStore.get().app?.name ?? '' }),
    openChat: (conversation) => {
      if (mainStore.get().view !== 'chats') mainStore.setView('chats');
      mainStore.open(conversation);
    },
    log: logProblem,
  });
  const stop = bridge.start();
  const listening = [onEvent(FROM_CALL_WINDOW, bridge.onWindowMessage), onEvent(WINDOW_CLOSED_EVENT, bridge.onWindowClosed)];
  return () => {
    stop();
    listening.forEach((off) => off.then((end) => end()));
  };
}
