// Who the call screens and the engine count as a group's people, read from
// the chat list's group record, and the one rule of who may be added to a
// call, shared by the main window's add panel and the call window's list.

/** People offered to add at most, newest activity first. */
export const ADDABLE_MAX = 60;

/** The user ids of the members of group conversation `view`, or null when it is no group or was left. */
export function groupMembers(view) {
  const group = view?.group;
  if (!group || group.left || !Array.isArray(group.members)) return null;
  return group.members.map((m) => m?.user).filter((user) => typeof user === 'string' && user);
}

/**
 * Who may be added to `call` (a call view): in a group's call its members
 * (nobody once the user left it); in a call without a group the one-to-one
 * chats that are not blocked and have had activity, newest first. Never the
 * user, nor anyone in the call or invited to it.
 */
export function addablePeople(call, convs, ownId) {
  const taken = new Set([ownId, ...call.peers.map((p) => p.user), ...call.pending]);
  const ids = call.group
    ? groupMembers(convs.get(call.group)) ?? []
    : [...convs.values()]
        .filter((c) => !c.group && !c.blocked && c.lastTs > 0)
        .sort((a, b) => b.lastTs - a.lastTs)
        .map((c) => c.userId);
  return ids.filter((id) => !taken.has(id)).slice(0, ADDABLE_MAX);
}
