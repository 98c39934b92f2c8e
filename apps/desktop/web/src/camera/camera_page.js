// What the call window page does with the main window's messages and its
// own buttons: it keeps the snapshot, answers the local link, shapes its own
// window (compact box, on top, drag) and sends every press back as "cmd".
// It holds no call: sending never fails visibly.
import { compactSize, commandOf, DEFAULT_ADD_MAX, ringingIn, uncompactRequest } from './camera_rules.js';
import { createCameraLink } from './camera_link.js';

const ignore = () => {};

/**
 * `deps`: {store, api: {callWindowCompact, callWindowTop, cameraWindowDrag},
 * send(message) to the main window, RTCPeerConnectionImpl, setTitle(text)}.
 */
export function createCameraPage(deps) {
  const { store, api } = deps;
  const send = (message) => Promise.resolve(deps.send(message)).catch(ignore);
  const tracks = () => ({ self: store.get().self, remote: store.get().remote });
  const link = createCameraLink({
    RTCPeerConnectionImpl: deps.RTCPeerConnectionImpl,
    send,
    onTracks: ({ self, remote }) => store.set({ self, remote }),
  });

  const actions = {
    /** Into the compact box (the button, or the window was minimised). */
    shrink() {
      const { snap } = store.get();
      store.set({ panel: null, compact: true });
      const { w, h } = snap ? compactSize(snap, tracks()) : compactSize({ peers: [] }, {});
      api.callWindowCompact(true, w, h, true).catch(ignore);
    },
    /** Back to the normal form, at the size and place it had. */
    grow() {
      const { snap, keepOnTop } = store.get();
      store.set({ compact: false });
      const { on, w, h, top } = uncompactRequest(snap ?? { phase: null }, keepOnTop);
      api.callWindowCompact(on, w, h, top).catch(ignore);
    },
    pin() {
      const on = !store.get().keepOnTop;
      store.set({ keepOnTop: on });
      api.callWindowTop(on).catch(ignore);
    },
    swap: () => store.set((s) => ({ swapped: !s.swapped })),
    drag: () => api.cameraWindowDrag().catch(ignore),
    command(button) {
      const { snap } = store.get();
      if (snap) send({ t: 'cmd', ...commandOf(button, snap) });
    },
    askPeople() {
      store.set({ ticked: [] });
      send({ t: 'kisiler' });
    },
    tick(user) {
      store.set(({ ticked, panel }) => {
        if (ticked.includes(user)) return { ticked: ticked.filter((u) => u !== user) };
        return ticked.length < (panel?.max ?? 0) ? { ticked: [...ticked, user] } : null;
      });
    },
    add() {
      const { ticked, snap } = store.get();
      if (snap && ticked.length > 0) send({ t: 'cmd', ...commandOf('add', snap, { users: ticked }) });
      store.set({ panel: null, ticked: [] });
    },
    closePanel: () => store.set({ panel: null }),
  };

  /** One "kamera-ana" message. */
  function onMessage(message) {
    if (!message || typeof message !== 'object') return;
    switch (message.t) {
      case 'offer':
        link.offer(message.sdp);
        return;
      case 'ice':
        link.addIce(message.c);
        return;
      case 'durum': {
        const { t: _, ...snap } = message;
        if (!Array.isArray(snap.peers) || !Array.isArray(snap.pending) || !snap.main) return;
        store.set({ snap });
        deps.setTitle(`${snap.title} · Lumbrio`);
        return;
      }
      case 'kisiler':
        store.set({
          panel: { list: Array.isArray(message.list) ? message.list : [], max: typeof message.max === 'number' ? message.max : DEFAULT_ADD_MAX },
        });
        return;
      default:
    }
  }

  return {
    actions,
    onMessage,
    /** "kamera-kucult": the window was minimised. */
    onShrink: () => actions.shrink(),
    /** The page listens now: the main window may build the link. */
    ready: () => send({ t: 'hazir' }),
    stop: () => link.close(),
    ringingIn: () => !!store.get().snap && ringingIn(store.get().snap),
  };
}
