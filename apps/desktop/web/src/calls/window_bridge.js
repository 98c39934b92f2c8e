// The main window's side of the call window: opens it for each new call and
// closes it when the call leaves the store, keeps its page supplied with the
// snapshot and the video (window_link.js), and carries its buttons back to
// the engine. A call whose window could not be opened stays in the main
// window (`failedId`); the user closing the window ends the call. The window
// is always on top and names the caller, so it exists only while the main
// window is unlocked: a lock closes it (the call goes on), an unlock brings
// it back for a call still on.
import { openWindowLink } from './window_link.js';
import { addable, createSlots, ownTrack, readWindowCommand, slotTracks, windowSnapshot } from './window_snapshot.js';

const ignore = () => {};

/**
 * `deps`: {api: {callWindowOpen, callWindowTop, cameraWindowClose, mainWindowFocus},
 * store (the call store), windowStore, lock (the app lock's store: locked, decided),
 * engine (the call engine's operations),
 * emit(message) to the window's page, RTCPeerConnectionImpl,
 * context() -> {convs, ownId, myName}, openChat(conversation), log(text, error)}.
 */
export function createWindowBridge(deps) {
  const { api, store, windowStore, lock, engine } = deps;
  const slots = createSlots();
  // The call the window belongs to, shown or held back by the lock.
  let openedId = null;
  let link = null;
  let linking = 0;
  let lastSent = null;
  let closingOurselves = false;
  let offered = null;

  const send = (message) => deps.emit(message).catch(ignore);
  const isOpen = () => windowStore.get().open;
  // Until the settings tell, a lock may hold the window.
  const shut = ({ locked, decided }) => locked || !decided;
  const wanted = (call) => call && call.phase !== 'ended' && call.id !== windowStore.get().failedId;

  function closeLink() {
    linking++;
    link?.close();
    link = null;
  }

  function push(call) {
    if (!isOpen()) return;
    link?.setTracks(ownTrack(call), slotTracks(call, slots));
    const { convs, ownId, myName } = deps.context();
    const snapshot = windowSnapshot(call, { convs, ownId, myName, slotOf: slots.slotOf, canAdd: typeof engine.addToCall === 'function' });
    const text = JSON.stringify(snapshot);
    if (text === lastSent) return;
    lastSent = text;
    send({ t: 'durum', ...snapshot });
  }

  function closeWindow() {
    if (isOpen()) {
      closingOurselves = true;
      api.cameraWindowClose().catch(() => (closingOurselves = false));
    }
    windowStore.set({ open: false });
    closeLink();
    lastSent = null;
  }

  function openWindow(call) {
    lastSent = null;
    windowStore.set({ open: true });
    api.callWindowOpen(call.video, call.phase === 'incoming').catch((error) => {
      deps.log('görüşme penceresi açılamadı', error);
      windowStore.set({ open: false, failedId: call.id });
    });
  }

  function onStore(state, prev) {
    const call = state.call;
    if (wanted(call) && call.id !== openedId) {
      openedId = call.id;
      slots.clear();
      if (!shut(lock.get())) openWindow(call);
    }
    if (prev.call?.phase === 'incoming' && call?.phase !== 'incoming' && isOpen()) api.callWindowTop(false).catch(ignore);
    if (call) {
      push(call);
    } else if (prev.call) {
      closeWindow();
      slots.clear();
      openedId = null;
    }
  }

  function onLock(state, prev) {
    if (shut(state) === shut(prev)) return;
    if (shut(state)) {
      closeWindow();
      return;
    }
    const call = store.get().call;
    if (wanted(call) && call.id === openedId && !isOpen()) {
      openWindow(call);
      push(call);
    }
  }

  // The page (re)started: a link of its own, then the call as it stands.
  async function rebuildLink() {
    closeLink();
    const mine = linking;
    try {
      const made = await openWindowLink({ RTCPeerConnectionImpl: deps.RTCPeerConnectionImpl, send });
      if (mine !== linking || !store.get().call) return made.close();
      link = made;
    } catch (error) {
      deps.log('ayrı pencere bağlantısı', error);
    }
    lastSent = null;
    const call = store.get().call;
    if (call) push(call);
  }

  function run(command, call) {
    const conversation = call.group ?? call.peer;
    switch (command.c) {
      case 'accept':
        return engine.acceptCall(command.video);
      case 'decline':
        return engine.declineCall();
      case 'mute':
        return engine.toggleMute();
      case 'cam':
        return engine.toggleCamera();
      case 'deaf':
        return engine.toggleDeafen();
      case 'screen':
        // The screen question belongs to the main window.
        return api.mainWindowFocus().catch(ignore).then(() => engine.toggleScreenShare());
      case 'hangup':
        return engine.hangUpCall();
      case 'add':
        return engine.addToCall?.(command.users);
      case 'chat':
        api.mainWindowFocus().catch(ignore);
        return deps.openChat(conversation);
      default:
        return undefined;
    }
  }

  /** One "kamera-pencere" message of the window's page. */
  function onWindowMessage(message) {
    // What the window sent before a lock closed it is not taken.
    if (!message || typeof message !== 'object' || shut(lock.get())) return;
    const call = store.get().call;
    switch (message.t) {
      case 'hazir':
        if (call && isOpen()) rebuildLink();
        return;
      case 'answer':
        link?.answer(message.sdp);
        return;
      case 'ice':
        link?.addIce(message.c);
        return;
      case 'kisiler':
        if (!call) return;
        offered = addable(call, deps.context().convs, deps.context().ownId);
        send({ t: 'kisiler', ...offered });
        return;
      case 'cmd': {
        const command = readWindowCommand(message, offered);
        if (command && call) Promise.resolve(run(command, call)).catch((error) => deps.log('pencere komutu', error));
        return;
      }
      default:
    }
  }

  /** "kamera-kapandi": the window is gone; closed by the user, it ends the call. */
  function onWindowClosed() {
    // Our own close has tidied up already, and a window opened since is not this one.
    if (closingOurselves) {
      closingOurselves = false;
      return;
    }
    windowStore.set({ open: false });
    closeLink();
    lastSent = null;
    // While locked there is no window of ours: what went is a stale one.
    const call = store.get().call;
    if (!call || call.phase === 'ended' || shut(lock.get())) return;
    if (call.phase === 'incoming') engine.declineCall();
    else engine.hangUpCall();
  }

  return {
    /** Starts following the call store; returns the function that stops it. */
    start() {
      // A window left from before a reload goes first.
      api.cameraWindowClose().catch(ignore);
      const stops = [store.subscribe(onStore), lock.subscribe(onLock)];
      return () => {
        stops.forEach((stop) => stop());
        closeWindow();
      };
    },
    onWindowMessage,
    onWindowClosed,
  };
}
