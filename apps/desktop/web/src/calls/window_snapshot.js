// What the call window is told of the current call: one complete snapshot
// ("durum") built from the call view, so only the latest counts and a lost
// one is healed by the next; the remote slots the local link carries; and
// the people the window may offer to add.
import { tr } from '../i18n/translate.js';
import { freePlaces } from '../call_screen/group_rules.js';
import { statusText } from '../call_screen/screen_rules.js';
import { userLabel } from '../text/names.js';
import { addablePeople } from './call_people.js';

export const REMOTE_SLOTS = 8;

/** The status line the window shows; null while the call is active (the window counts the time). */
export function windowStatus(call) {
  if (call.phase === 'active' && !call.reconnecting) return null;
  if (call.phase === 'incoming' && call.multi) return call.video ? tr('görüntülü görüşmeye çağırıyor') : tr('sesli görüşmeye çağırıyor');
  return statusText(call, 0) || null;
}

const liveVideo = (stream) => stream?.getVideoTracks?.().find((t) => t.readyState === 'live') ?? null;
const conversationOf = (call) => call.group ?? call.peer;

/**
 * The snapshot of `call`; `ctx`: {convs, ownId, myName, slotOf(user), canAdd}.
 * Peer names are the conversations' names, drawn by the window as text.
 */
export function windowSnapshot(call, ctx) {
  const { convs, ownId } = ctx;
  const peers = call.peers ?? [];
  const pending = call.pending ?? [];
  const ringingIn = call.phase === 'incoming';
  const person = (user) => ({ user, name: userLabel(user, convs, ownId), ver: convs.get(user)?.avatarVer ?? null });
  const main = conversationOf(call);
  const title =
    call.multi && !call.group && !ringingIn
      ? tr('Görüşme · {n} kişi', { n: peers.length + 1 })
      : userLabel(main, convs, ownId);
  return {
    id: call.id,
    phase: call.phase,
    video: call.video,
    multi: call.multi,
    dir: call.dir,
    title,
    main: { user: main, ver: convs.get(main)?.avatarVer ?? null, group: !!call.group },
    // Named as the main window names it: a group's invite by who rings (the title is the group's).
    inviter: ringingIn && call.group && call.inviter ? userLabel(call.inviter, convs, ownId) : null,
    status: windowStatus(call),
    startedAt: call.startedAt,
    notice: call.notice ?? null,
    me: ctx.myName || tr('Sen'),
    myId: ownId,
    muted: call.muted,
    deaf: call.deaf,
    camOff: call.camOff || !call.hasCam,
    sharing: call.sharing,
    selfVideo: !!liveVideo(call.local),
    remoteMuted: call.remoteMuted,
    remoteCamOff: call.remoteCamOff,
    rtt: call.rtt,
    loss: call.loss,
    relayed: call.relayed,
    peers: peers.map((p) => ({
      ...person(p.user),
      slot: ctx.slotOf(p.user),
      video: !!p.video && !!liveVideo(p.stream),
      muted: p.muted,
      screen: p.screen,
      state: p.state,
    })),
    pending: pending.map(person),
    canAdd: !!ctx.canAdd,
  };
}

/**
 * Remote slots for one call: a user keeps the slot first given; a new one
 * takes the lowest free slot, or slot 0 once all are held (never given back).
 */
export function createSlots() {
  const held = new Map();
  return {
    slotOf(user) {
      if (held.has(user)) return held.get(user);
      const taken = new Set(held.values());
      let slot = 0;
      while (slot < REMOTE_SLOTS && taken.has(slot)) slot++;
      if (slot === REMOTE_SLOTS) slot = 0;
      held.set(user, slot);
      return slot;
    },
    clear: () => held.clear(),
  };
}

/** The track each remote slot sends: a peer's first live video track while it shows video, else none. */
export function slotTracks(call, slots) {
  const tracks = new Array(REMOTE_SLOTS).fill(null);
  for (const p of call.peers ?? []) {
    if (!p.video) continue;
    const track = liveVideo(p.stream);
    if (track) tracks[slots.slotOf(p.user)] = track;
  }
  return tracks;
}

/** The own picture the link sends: the preview's video track, or none. */
export const ownTrack = (call) => liveVideo(call.local);

/** The people the window may add, by the main window's own rule, and how many places are left. */
export function addable(call, convs, ownId) {
  const list = addablePeople(call, convs, ownId).map((user) => ({ user, name: userLabel(user, convs, ownId), ver: convs.get(user)?.avatarVer ?? null }));
  return { list, max: freePlaces(call) };
}

const PLAIN = new Set(['decline', 'mute', 'cam', 'deaf', 'screen', 'hangup', 'chat']);

/**
 * A "cmd" from the window as the main window takes it, or null: a known
 * command only, and people to add only from the list last `offered` and
 * within its `max`.
 */
export function readWindowCommand(message, offered) {
  const c = message?.c;
  if (typeof c !== 'string') return null;
  if (PLAIN.has(c)) return { c };
  if (c === 'accept') return { c, video: message.video === true };
  if (c !== 'add' || !offered || !Array.isArray(message.users)) return null;
  const allowed = new Set(offered.list.map((p) => p.user));
  const users = [...new Set(message.users)];
  if (users.length === 0 || users.length > offered.max || !users.every((u) => typeof u === 'string' && allowed.has(u))) return null;
  return { c, users };
}
