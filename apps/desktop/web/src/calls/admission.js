// Who may take part in a call, as pure rules: a participant is let in only
// when the user invited or met it, it is a member of the call's group, or a
// connected peer of a multi-person or group call listed its device in a
// roster. A roster from anyone else lists nothing the engine may send to.

/** Devices a peer may list per roster, and vouched devices kept per call. */
export const ROSTER_TAKEN = 8;
export const VOUCHED_MAX = 64;

export const deviceKey = (user, device) => user + '\n' + device;

/** The {user, device} entries of `room` that are well formed, at most `max`. */
export function roomEntries(room, max = ROSTER_TAKEN) {
  const list = Array.isArray(room?.participants) ? room.participants : [];
  return list.filter((p) => typeof p?.user === 'string' && p.user && typeof p.device === 'string' && p.device).slice(0, max);
}

/**
 * Whether a roster from `sender` (its connection's state and whether the
 * sending device is the one bound to it) vouches for the devices it lists:
 * only from a connected peer of a call that is multi-person or a group's.
 */
export function rosterVouches({ multi, group }, sender) {
  return !!(multi || group) && !!sender && sender.state === 'connected' && sender.boundDevice === true;
}

/**
 * Whether `user` on `device` may be a participant. `call`: {main (the
 * one-to-one peer), audience: Set, members: the group's user ids or null,
 * vouched: Set of `deviceKey`s}.
 */
export function mayTakePart(call, user, device) {
  if (user === call.main || call.audience.has(user)) return true;
  if (call.members?.includes(user)) return true;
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
