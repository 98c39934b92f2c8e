// The call window page's rules over the snapshot the main window sends and
// the tracks the local link brings: the layout, which video goes where, the
// status and quality, the compact box's sizes, the drag threshold and the
// message each button sends. The page itself only draws them.
import { MAX_PEOPLE, clockText } from '../calls/call_rules.js';

export const COMPACT_VIDEO = { w: 360, h: 225 };
export const COMPACT_PLAIN = { w: 340, h: 84 };
export const DRAG_PX = 5;
/** Places the add panel offers when the main window names none: every other person a call may hold. */
export const DEFAULT_ADD_MAX = MAX_PEOPLE - 1;

export const ringingIn = (snap) => snap.phase === 'incoming';
export const isActive = (snap) => snap.phase === 'active';
export const isEnded = (snap) => snap.phase === 'ended';
/** The grid of tiles: a multi call that is not ringing in. */
export const isGrid = (snap) => !!snap.multi && !ringingIn(snap);

/** The running time while active, else the snapshot's status. */
export function statusOf(snap, now) {
  if (isActive(snap) && snap.status == null) return snap.startedAt == null ? '' : clockText(now - snap.startedAt);
  return snap.status ?? '';
}

/** The video a peer's slot brings, if the peer shows video and the track came. */
export const peerTrack = (peer, remote) => (peer.video ? remote[peer.slot] ?? null : null);
/** The own picture, if the snapshot says there is one and its track came. */
export const ownTrack = (snap, self) => (snap.selfVideo ? self ?? null : null);

/** {remote, own} of a one-to-one call: its first peer's video and the own one. */
export function singleVideos(snap, tracks) {
  const peer = snap.peers[0];
  return { remote: peer ? peerTrack(peer, tracks.remote) : null, own: ownTrack(snap, tracks.self) };
}

/** The big and small videos of the normal one-to-one view (exchanged when `swapped` and both exist). */
export function stageVideos(snap, tracks, swapped) {
  const { remote, own } = singleVideos(snap, tracks);
  if (swapped && remote && own) return { big: own, bigIsOwn: true, small: remote, smallIsOwn: false };
  if (remote) return { big: remote, bigIsOwn: false, small: own, smallIsOwn: true };
  return { big: null, bigIsOwn: false, small: own, smallIsOwn: true };
}

/** The one video of the compact box: {track, own, peer} or null. */
export function compactVideo(snap, tracks) {
  if (isGrid(snap)) {
    const peer = snap.peers.find((p) => peerTrack(p, tracks.remote));
    if (peer) return { track: peerTrack(peer, tracks.remote), own: false, peer };
  } else {
    const { remote } = singleVideos(snap, tracks);
    if (remote) return { track: remote, own: false, peer: snap.peers[0] };
  }
  const own = ownTrack(snap, tracks.self);
  return own ? { track: own, own: true, peer: null } : null;
}

/** The compact box's size: with room for a video when there is one to show. */
export function compactSize(snap, tracks) {
  const video = !!ownTrack(snap, tracks.self) || snap.peers.some((p) => p.video);
  return video ? COMPACT_VIDEO : COMPACT_PLAIN;
}

/** What `call_window_compact` is asked when the box is left. */
export function uncompactRequest(snap, keepOnTop) {
  return { on: false, w: snap.video ? 900 : 420, h: 620, top: keepOnTop || ringingIn(snap) };
}

/** Whether the pointer moved far enough from `start` to be a drag, not a click. */
export const isDrag = (start, x, y) => Math.abs(x - start.x) + Math.abs(y - start.y) > DRAG_PX;

/** The "cmd" message of a button. */
export function commandOf(button, snap, extra = {}) {
  switch (button) {
    case 'accept':
      return { c: 'accept', video: !!snap.video };
    case 'acceptNoVideo':
      return { c: 'accept', video: false };
    case 'add':
      return { c: 'add', users: extra.users ?? [] };
    default:
      return { c: button };
  }
}

/** The grid's class: "n" and the tile count, at most 9. */
export const gridClass = (snap) => 'n' + Math.min(snap.peers.length + snap.pending.length + 1, 9);
