// Calls of more than two people: a full mesh of one connection per other
// participant, at most MAX_PEOPLE with the user. Invites ring the invited;
// whoever joins offers to everyone in the room it was given; rosters keep
// the participants told of each other and keep the calls one may join
// listed for those outside. Who is let in is `admission.js`, what counts
// for the join bars `ongoing_calls.js` over the calls `known_calls.js` keeps.
import { t, tr } from '../i18n/translate.js';
import { countedRoom, inviteAdmitted, mayTakePart, roomEntries, roomGroup, rosterVouches, vouchFor } from './admission.js';
import { JOIN_MS, MAX_PEOPLE, RING_MS, newCallId, placesLeft } from './call_rules.js';
import { createKnownCalls } from './known_calls.js';
import { afterRoster, listOngoing, roomWithout, withOngoing } from './ongoing_calls.js';

export const ROSTER_MS = 60000;
/** How long an offer of a multi or group call waits for a peer's word on its device before it is refused. */
export const VOUCH_WAIT_MS = 10000;
/** Rosters kept per peer until its connection is up, and candidate signals per waiting offer. */
const HELD_MAX = 4;
/** The camera notice of a call of several people. */
export const GROUP_CAMERA_NOTICE = t('Kamera bulunamadı — diğerlerini görebilirsin.');

export function createGroupCalls(core) {
  const { deps } = core;
  const { api, clock, store } = deps;
  const me = () => deps.me().user;
  const known = createKnownCalls(deps.knownStorage, me);

  /** The group's current members, or null when it is none or the user is no longer in it. */
  const membersOf = (group) => {
    const members = group ? deps.membersOf(group) : null;
    return members?.includes(me()) ? members : null;
  };
  const isMember = (group) => membersOf(group) !== null;

  /** The facts `mayTakePart` weighs for session `s`, read afresh each time. */
  const facts = (s) => ({ group: s.group, main: s.main, audience: s.audience, members: membersOf(s.group), vouched: s.vouched });
  const vouchFacts = (s) => ({ multi: s.multi, group: s.group, main: s.main });
  const speaker = (link) => ({ user: link.user, state: link.state, boundDevice: true });

  function setOngoing(next) {
    if (next !== store.get().ongoing) store.set({ ongoing: next });
  }

  /** Keeps `room` (without the user, a group's members only) as a call one may join; nothing when nobody else is in it. */
  function remember(id, room) {
    const counted = countedRoom(room, membersOf(roomGroup(room)));
    const others = counted && roomWithout(counted, me());
    if (others) setOngoing(withOngoing(store.get().ongoing, id, others, clock.now()));
  }

  function unchained(callId, user, device, signal) {
    return api.callSignal(user, device, callId, signal).catch((error) => {
      deps.log('arama sinyali gönderilemedi', error);
      return 0;
    });
  }

  /**
   * Tells those outside the room that the call goes on (or, `ended`, that it
   * is over): a group's current members, else the audience. Unless ended,
   * only the participant whose id sorts first sends.
   */
  function broadcastRoster(s, ended) {
    if (!s.multi && !s.group) return;
    const room = core.room(s);
    const inRoom = new Set(room.participants.map((p) => p.user));
    if (!ended && [...inRoom].sort()[0] !== me()) return;
    const to = new Set(s.group ? membersOf(s.group) ?? [] : s.audience);
    for (const user of to) {
      if (user !== me() && !inRoom.has(user)) unchained(s.id, user, null, { s: 'roster', room, ended: !!ended });
    }
  }

  function startRosterTimer(s) {
    if (s.timers.roster !== null) return;
    s.timers.roster = clock.every(ROSTER_MS, () => !s.ended && broadcastRoster(s, false));
  }

  /** Whether there is room for one more peer. */
  const hasRoom = (s) => placesLeft(s.peers.size) > 0;

  /** Connects to `user` on `device` by an offer; the peer is dropped unless connected within JOIN_MS. */
  async function connectTo(s, user, device) {
    if (s.peers.has(user) || user === me() || !hasRoom(s)) return;
    const link = core.addPeer(s, user, device);
    link.welcome = true;
    s.audience.add(user);
    link.joinTimer = clock.after(JOIN_MS, () => {
      if (link.state !== 'connected') core.removePeer(s, link, 'gone', false);
    });
    try {
      await core.offerTo(s, link);
      if (!s.ended) core.publish(s);
    } catch (error) {
      deps.log('katılımcıya bağlanılamadı', error);
      core.removePeer(s, link, error?.reason ?? 'failed', false);
    }
  }

  /**
   * Joins the participants of `room` other than the user (the first
   * MAX_PEOPLE - 1): in a group's call its members, else everyone the room's
   * sender (the inviter, or whoever's roster made it a call to join) named.
   */
  function joinRoom(s, room) {
    if (!s.group) vouchFor(s.vouched, room, me());
    const others = roomEntries(room, Infinity).filter((p) => p.user !== me() && mayTakePart(facts(s), p.user, p.device));
    const unique = [...new Map(others.map((p) => [p.user, p])).values()].slice(0, MAX_PEOPLE - 1);
    if (!unique.length) {
      core.endCall(s, 'gone', false);
      return;
    }
    s.phase = 'connecting';
    core.publish(s);
    for (const { user, device } of unique) connectTo(s, user, device);
    startRosterTimer(s);
  }

  /**
   * Opens the devices and joins `room` meanwhile: the chain's output track
   * exists before its device opens, so the offers and the relay allocations
   * go ahead, and a camera goes into the connections once it is there.
   * Rejects as the devices do; the caller then ends the call, telling the
   * peers it has offered to.
   */
  async function joinWhileDevicesOpen(s, video, room) {
    const media = core.openMedia(s, video, GROUP_CAMERA_NOTICE);
    if (!s.media.mic) {
      await media;
      if (!s.ended) joinRoom(s, room);
      return;
    }
    joinRoom(s, room);
    await media;
    if (!s.ended && s.media.videoSource()) await core.swapVideo(s);
  }

  /** Offers that waited for a word on their device and may come in now are taken up, with the candidates that followed them. */
  function takeUpWaiting(s) {
    for (const entry of [...(s.waiting ?? [])]) {
      if (!mayTakePart(facts(s), entry.event.from, entry.event.device)) continue;
      clock.cancel(entry.timer);
      s.waiting = s.waiting.filter((e) => e !== entry);
      core.handleEvent(entry.event);
      for (const ice of entry.ice ?? []) core.handleEvent(ice);
    }
  }

  /** Candidates from a device whose offer waits for a peer's word wait with it (nobody else's are kept). */
  function holdIce(event) {
    const s = core.current;
    if (!s || s.id !== event.callId || s.ended) return;
    const entry = s.waiting?.find((e) => e.event.from === event.from && e.event.device === event.device);
    if (entry && (entry.ice ??= []).length < HELD_MAX) entry.ice.push(event);
  }

  /**
   * A roster from a connected peer of the call: where it vouches, its
   * devices count (a one-to-one call its peer extends becomes one of
   * several people) and offers that waited for them are taken up; the first
   * one from a peer we offered to introduces the rest of the room, to whom
   * we offer.
   */
  function applyRoster(s, link, room) {
    if (rosterVouches(vouchFacts(s), speaker(link))) {
      vouchFor(s.vouched, room, me());
      const others = roomEntries(room).some((p) => p.user !== me() && p.user !== s.main);
      if (!s.multi && others) {
        s.multi = true;
        startRosterTimer(s);
        core.publish(s);
      }
      takeUpWaiting(s);
    }
    if (!link.welcome) return;
    link.welcome = false;
    for (const { user, device } of roomEntries(room)) {
      if (user !== me() && !s.peers.has(user) && mayTakePart(facts(s), user, device)) connectTo(s, user, device);
    }
  }

  /**
   * After answering `link` in a multi or group call: the newcomer gets the
   * room, and the peers already connected learn its device (they let it in
   * when it offers to them). They go once the answer has gone out, so the
   * newcomer's connection never waits behind them.
   */
  function welcome(s, link) {
    if (!s.multi && !s.group) return;
    link.sent().then(() => {
      if (s.ended || s.peers.get(link.user) !== link) return;
      const room = core.room(s);
      unchained(s.id, link.user, link.device, { s: 'roster', room });
      for (const peer of s.peers.values()) {
        if (peer !== link && peer.state === 'connected' && peer.device) unchained(s.id, peer.user, peer.device, { s: 'roster', room, ended: false });
      }
    });
  }

  /** Invites `users` into `s` (a group's call: its members only), up to MAX_PEOPLE in all; each that does not join within RING_MS is let go. */
  function invite(s, users) {
    const room = core.room(s);
    const members = s.group ? membersOf(s.group) ?? [] : null;
    for (const user of users) {
      if (typeof user !== 'string' || !user || user === me() || s.peers.has(user) || s.pending.has(user)) continue;
      if (members && !members.includes(user)) continue;
      if (placesLeft(s.peers.size, s.pending.size) <= 0) {
        core.notice(s, tr('Görüşmede en fazla {n} kişi olabilir.', { n: MAX_PEOPLE }));
        break;
      }
      s.audience.add(user);
      s.pending.add(user);
      unchained(s.id, user, null, { s: 'invite', video: s.video, room });
      s.pendingTimers.set(
        user,
        clock.after(RING_MS, () => {
          s.pending.delete(user);
          s.pendingTimers.delete(user);
          core.publish(s);
          if (!s.peers.size && !s.pending.size && s.startedAt === null && !s.ended) core.endCall(s, 'no_answer', false);
        }),
      );
    }
    core.publish(s);
  }

  function ringOut(s) {
    s.phase = 'ringing';
    s.stopTone = deps.sounds.dial();
    startRosterTimer(s);
    core.publish(s);
  }

  async function startGroupCall(conv, video) {
    if (core.current) return;
    const others = (membersOf(conv) ?? []).filter((user) => user !== me());
    if (!others.length || !isMember(conv)) return;
    const s = core.newSession({ id: newCallId(), dir: 'out', video: !!video, main: conv, phase: 'outgoing', group: conv, multi: true });
    core.publish(s);
    core.iceServers(s);
    try {
      await core.openMedia(s, video, GROUP_CAMERA_NOTICE);
      if (s.ended) return;
      if (others.length > MAX_PEOPLE - 1) core.notice(s, tr('İlk katılan {n} kişi görüşmeye girebilir.', { n: MAX_PEOPLE - 1 }));
      const room = core.room(s);
      for (const user of others) {
        s.audience.add(user);
        s.pending.add(user);
        unchained(s.id, user, null, { s: 'invite', video: s.video, room });
      }
      s.timers.ring = clock.after(RING_MS, () => {
        s.pending.clear();
        if (s.peers.size) core.publish(s);
        else core.endCall(s, 'no_answer', true);
      });
      ringOut(s);
    } catch (error) {
      if (!s.ended) core.failed(s, error, 'arama başlatılamadı', { notify: false });
    }
  }

  async function startMultiCall(users, video) {
    if (core.current || !Array.isArray(users)) return;
    const list = [...new Set(users.filter((u) => typeof u === 'string' && u && u !== me()))];
    if (!list.length) return;
    if (list.length === 1) return core.startCall(list[0], video);
    const s = core.newSession({ id: newCallId(), dir: 'out', video: !!video, main: list[0], phase: 'outgoing', multi: true });
    core.publish(s);
    core.iceServers(s);
    try {
      await core.openMedia(s, video, GROUP_CAMERA_NOTICE);
      if (s.ended) return;
      invite(s, list);
      ringOut(s);
    } catch (error) {
      if (!s.ended) core.failed(s, error, 'arama başlatılamadı', { notify: false });
    }
  }

  function addToCall(users) {
    const s = core.current;
    if (!s || s.ended || !Array.isArray(users)) return;
    s.multi = true;
    startRosterTimer(s);
    invite(s, users);
  }

  function listOngoingCalls() {
    return listOngoing(store.get().ongoing, clock.now(), core.current?.id ?? null);
  }

  async function joinOngoingCall(id, video) {
    if (core.current) return;
    const entry = listOngoingCalls().find((e) => e.id === id);
    if (!entry) return;
    const next = new Map(store.get().ongoing);
    next.delete(id);
    setOngoing(next);
    const { room } = entry;
    const group = typeof room.group === 'string' ? room.group : null;
    const first = roomEntries(room, Infinity).find((p) => p.user !== me())?.user ?? null;
    const s = core.newSession({ id, dir: 'in', video: !!room.video, main: group ?? first, phase: 'connecting', group, multi: true });
    s.answered = true;
    core.publish(s);
    core.iceServers(s);
    try {
      await joinWhileDevicesOpen(s, video && s.video, room);
    } catch (error) {
      if (!s.ended) core.failed(s, error, 'arama başlatılamadı', { notify: s.peers.size > 0 });
    }
  }

  // Incoming signals.

  /**
   * An invite the rules admit: rings when idle; answered "busy" (and kept as
   * a call to join) during another call. Any other is as if never sent.
   */
  function onInvite(event) {
    const { from, device, callId, signal } = event;
    const room = signal.room;
    // The inviter sends its own room, itself first.
    if (!roomEntries(room, Infinity).some((p) => p.user === from && p.device === device)) return;
    const group = roomGroup(room);
    if (!inviteAdmitted({ from, room }, group ? deps.membersOf(group) : null, me())) return;
    const s = core.current;
    if (s?.id === callId) return;
    known.know(callId, { group, vouchers: [from] });
    if (s) {
      if (core.busy.invite(from, callId)) unchained(callId, from, device, { s: 'hangup', reason: 'busy' });
      remember(callId, room);
      return;
    }
    const ring = core.newSession({ id: callId, dir: 'in', video: !!signal.video, main: from, phase: 'incoming', group, multi: true });
    ring.inviteRoom = room;
    const waited = typeof event.receivedAt === 'number' ? Math.max(0, clock.now() - event.receivedAt) : 0;
    if (waited >= RING_MS) {
      remember(callId, room);
      core.endCall(ring, 'missed', false);
      return;
    }
    ring.stopTone = deps.sounds.ring();
    ring.timers.ring = clock.after(RING_MS - waited, () => {
      remember(callId, room);
      core.endCall(ring, 'missed', false);
    });
    core.iceServers(ring);
    core.publish(ring);
  }

  function onRoster(event) {
    const { from, device, callId, signal } = event;
    const s = core.current;
    if (s?.id === callId) {
      if (!s.answered || s.ended || signal.ended) return;
      const link = s.peers.get(from);
      if (!link || link.device !== device) return;
      // Before the connection is up the roster waits for it.
      if (link.state !== 'connected') {
        if (s.multi || s.group || from === s.main) link.heldRosters = [...(link.heldRosters ?? []), signal.room].slice(0, HELD_MAX);
        return;
      }
      applyRoster(s, link, signal.room);
      return;
    }
    const next = afterRoster(
      store.get().ongoing,
      { id: callId, room: signal.room, ended: !!signal.ended, sender: { user: from, device } },
      { known: known.get(callId), members: membersOf(roomGroup(signal.room)), now: clock.now() },
    );
    setOngoing(next);
  }

  const refuse = (s, { from, device }) => unchained(s.id, from, device, { s: 'hangup', reason: 'left' });

  /**
   * Whether the offer `event` may join `s`; a refused one is told "left". A
   * group's call takes its current members and refuses anyone else at once.
   * Without a group an unknown device may be one a peer is about to name
   * (the joiner offers as soon as it heard of us, the word of the peer that
   * let it in may come a moment later): it waits VOUCH_WAIT_MS for a roster
   * naming it, and is refused then.
   */
  function admits(s, event) {
    if (mayTakePart(facts(s), event.from, event.device)) return true;
    s.waiting ??= [];
    const same = (e) => e.event.from === event.from && e.event.device === event.device;
    if (s.group || s.waiting.length >= MAX_PEOPLE - 1 || s.waiting.some(same)) {
      refuse(s, event);
      return false;
    }
    const entry = { event };
    entry.timer = clock.after(VOUCH_WAIT_MS, () => {
      s.waiting = s.waiting.filter((e) => e !== entry);
      if (!s.ended) refuse(s, event);
    });
    s.waiting.push(entry);
    return false;
  }

  /**
   * A peer's connection is up: the rosters it sent meanwhile apply now; it
   * gets the room, so it knows whom else we let in; those outside hear of
   * the call.
   */
  function onPeerConnected(s, link) {
    const held = link.heldRosters ?? [];
    link.heldRosters = [];
    for (const room of held) applyRoster(s, link, room);
    if ((s.multi || s.group) && link.device) unchained(s.id, link.user, link.device, { s: 'roster', room: core.room(s), ended: false });
    broadcastRoster(s, false);
  }

  /**
   * The groups changed: a group's call lets go at once of everyone no longer
   * among its members; the user out of the group leaves it; an invite still
   * ringing from a group the user or the inviter left stops.
   */
  function groupsChanged() {
    const s = core.current;
    if (!s?.group || s.ended) return;
    const members = membersOf(s.group);
    const stays = (user) => !!members?.includes(user);
    if (s.dir === 'in' && !s.answered) {
      if (!stays(s.main)) core.endCall(s, 'gone', false);
      return;
    }
    if (!members) {
      core.endCall(s, 'local', true);
      return;
    }
    for (const user of [...s.pending]) {
      if (stays(user)) continue;
      s.pending.delete(user);
      clock.cancel(s.pendingTimers.get(user));
      s.pendingTimers.delete(user);
    }
    for (const entry of [...(s.waiting ?? [])]) {
      if (stays(entry.event.from)) continue;
      clock.cancel(entry.timer);
      s.waiting = s.waiting.filter((e) => e !== entry);
    }
    for (const link of [...s.peers.values()]) if (!stays(link.user)) core.removePeer(s, link, 'left', true);
    if (!s.ended) core.publish(s);
  }

  return {
    /** Call `id` is known: its group, or who vouches for its people. */
    know: (id, facts) => known.know(id, facts),
    remember,
    broadcastRoster,
    joinRoom,
    joinWhileDevicesOpen,
    welcome,
    admits,
    holdIce,
    onInvite,
    onRoster,
    onPeerConnected,
    groupsChanged,
    operations: {
      startGroupCall,
      startMultiCall,
      addToCall,
      joinOngoingCall,
      listOngoingCalls,
      rememberOngoingCall: remember,
    },
  };
}
