// The calls going on that the user is not in but may join, as pure rules
// over the call store's `ongoing` map (call id -> {id, room, ts}). A roster
// counts only from a participant of its room: for a group's call from a
// member, to a user in that group, and only its members count; for a call
// without a group only when the user knows the call and the sender is one of
// those who vouch for it (`known_calls.js`). The map is pruned of stale
// entries and bounded on every insert.
import { countedRoom, roomEntries, roomGroup } from './admission.js';

export const ONGOING_MS = 150000;
export const ONGOING_MAX = 32;

const fresh = (entry, now) => now - entry.ts < ONGOING_MS;

/** `map` with `id` -> {id, room, ts: now}, stale entries gone and at most ONGOING_MAX kept (the newest). */
export function withOngoing(map, id, room, now) {
  const next = new Map([...map].filter(([key, entry]) => key !== id && fresh(entry, now)));
  next.set(id, { id, room, ts: now });
  while (next.size > ONGOING_MAX) {
    let oldest = null;
    for (const entry of next.values()) if (!oldest || entry.ts < oldest.ts) oldest = entry;
    next.delete(oldest.id);
  }
  return next;
}

const lists = (room, { user, device }) => roomEntries(room, Infinity).some((p) => p.user === user && p.device === device);

/**
 * The `ongoing` map after a roster for a call the user is not in, or `map`
 * itself when the roster does not count. `roster`: {id, room, ended, sender:
 * {user, device}}; `known`: the call's entry in the known calls, or null;
 * `members`: the user ids of the group the room names, or null when it names
 * none or the user is not in it.
 */
export function afterRoster(map, roster, { known, members, now }) {
  const { id, room, ended, sender } = roster;
  const group = roomGroup(room);
  // A call keeps the group it was known with.
  if (known && known.group !== group) return map;
  const vouches = group ? !!members?.includes(sender.user) : !!known?.vouchers.includes(sender.user);
  if (!vouches) return map;
  const stored = map.get(id);
  const counted = ended ? null : countedRoom(room, members);
  if (!counted) {
    // An end counts only from someone the kept room names.
    if (!stored || !lists(stored.room, sender)) return map;
    const next = new Map(map);
    next.delete(id);
    return next;
  }
  if (!lists(counted, sender)) return map;
  return withOngoing(map, id, counted, now);
}

/** The entries one may join now: fresh ones, without the current call's. */
export function listOngoing(map, now, currentId = null) {
  return [...map.values()].filter((entry) => fresh(entry, now) && entry.id !== currentId);
}

/** The room without `ownId`, or null when nobody else is in it. */
export function roomWithout(room, ownId) {
  const participants = roomEntries(room, Infinity).filter((p) => p.user !== ownId);
  return participants.length ? { ...room, participants } : null;
}

/** The listed call of group `group`, or null. */
export const ongoingOfGroup = (list, group) => list.find((entry) => entry.room.group === group) ?? null;
