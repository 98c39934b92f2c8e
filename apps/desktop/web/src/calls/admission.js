// Who may take part in a call and who may ring, as pure rules. A group's
// call takes in its current members and nobody else; a call without a group
// takes in its main peer, those the user invited or met, and the devices a
// peer vouched for in a roster: any connected peer of a call of several
// people, or, in a one-to-one call, the peer itself (the call then grows).
// A roster from anyone else lists nothing the engine may send to.
import { MAX_PEOPLE } from './call_rules.js';

/** Devices a peer may list per roster (a room holds no more than a call), and vouched devices kept per call. */
export const ROSTER_TAKEN = MAX_PEOPLE;
export const VOUCHED_MAX = 64;
/** How long after a busy answer a caller's further offers count as the same missed call. */
export const REPEAT_MS = 60000;
/** Callers and call ids the busy memory keeps, newest kept. */
export const BUSY_KEPT = 256;

export const deviceKey = (user, device) => user + '\n' + device;

/** The {user, device} entries of `room` that are well formed, at most `max`. */
export function roomEntries(room, max = ROSTER_TAKEN) {
  const list = Array.isArray(room?.participants) ? room.participants : [];
  return list.filter((p) => typeof p?.user === 'string' && p.user && typeof p.device === 'string' && p.device).slice(0, max);
}

/** The group a room names, or null. */
export const roomGroup = (room) => (typeof room?.group === 'string' && room.group ? room.group : null);

/**
 * Whether a roster from `sender` ({user, state, boundDevice}) vouches for
 * the devices it lists: never in a group's call (membership alone counts);
 * from a connected peer on its bound device in a call of several people;
 * in a one-to-one call only from its main peer.
 */
export function rosterVouches({ multi, group, main }, sender) {
  if (group || !sender || sender.state !== 'connected' || sender.boundDevice !== true) return false;
  return !!multi || sender.user === main;
}

/**
 * Whether `user` on `device` may be a participant. `call`: {group, main (the
 * one-to-one peer), audience: Set, members: the group's current user ids, or
 * null when the user is no longer in it, vouched: Set of `deviceKey`s}.
 */
export function mayTakePart(call, user, device) {
  if (call.group) return !!call.members?.includes(user);
  if (user === call.main || call.audience.has(user)) return true;
  return call.vouched.has(deviceKey(user, device));
}

/** Adds the devices `room` lists (bar the user's own) to `vouched`, keeping the newest VOUCHED_MAX. */
export function vouchFor(vouched, room, ownId) {
  for (const { user, device } of roomEntries(room)) {
    if (user === ownId) continue;
    const key = deviceKey(user, device);
    vouched.delete(key);
    vouched.add(key);
  }
  while (vouched.size > VOUCHED_MAX) vouched.delete(vouched.values().next().value);
  return vouched;
}

/**
 * Whether an invite may ring or make its call known: one naming a group only
 * from a member of it, to a user still in it (`members`: that group's user
 * ids, or null). Without a group the back end has let the caller through the
 * "calls" rule already.
 */
export function inviteAdmitted({ from, room }, members, ownId) {
  if (!roomGroup(room)) return true;
  return !!members?.includes(from) && members.includes(ownId);
}

/**
 * The participants of a room that count for the user: in a group's call its
 * members only; without a group all of them, once a voucher (checked by the
 * caller) named them. Null when nobody is left.
 */
export function countedRoom(room, members) {
  const entries = roomEntries(room, Infinity);
  const participants = roomGroup(room) ? entries.filter((p) => members?.includes(p.user)) : entries;
  return participants.length ? { ...room, participants } : null;
}

function keepNewest(map, key, value) {
  map.delete(key);
  map.set(key, value);
  while (map.size > BUSY_KEPT) map.delete(map.keys().next().value);
}

/**
 * What the user's client does with offers and invites that come while it is
 * busy: each call id is answered "busy" once; an offer's missed call is a new
 * entry of the call log, or, while that caller's own call rings or within
 * REPEAT_MS of the last offer it was told "busy" for, one more on the entry
 * it already has. So a caller can put one line into the log, not a flood.
 */
export function createBusyMemory() {
  const answered = new Map();
  const lastBusy = new Map();
  const firstTime = (from, callId) => {
    const key = from + '\n' + callId;
    if (answered.has(key)) return false;
    keepNewest(answered, key, true);
    return true;
  };
  return {
    /** {reply, log: "new" | "repeat" | null} for an offer of `from` while `ringing` says its own call rings. */
    offer(from, callId, now, { ringing = false } = {}) {
      if (!firstTime(from, callId)) return { reply: false, log: null };
      const last = lastBusy.get(from);
      const repeat = ringing || (last !== undefined && now - last < REPEAT_MS);
      keepNewest(lastBusy, from, now);
      return { reply: true, log: repeat ? 'repeat' : 'new' };
    },
    /** Whether an invite of `from` for `callId` is to be answered "busy" (the first time only). */
    invite: (from, callId) => firstTime(from, callId),
  };
}
