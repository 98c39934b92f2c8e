// Who the call screens and the engine count as a group's people, read from
// the chat list's group record.

/** The user ids of the members of group conversation `view`, or null when it is no group or was left. */
export function groupMembers(view) {
  const group = view?.group;
  if (!group || group.left || !Array.isArray(group.members)) return null;
  return group.members.map((m) => m?.user).filter((user) => typeof user === 'string' && user);
}
