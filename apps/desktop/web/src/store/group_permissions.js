// The one evaluator of what the user may do in a group, shared by the pane,
// the composer, the forward dialog and the group screens.
export const RIGHTS = ['members', 'delete', 'pin', 'info', 'mute', 'channels', 'invite', 'promote'];
const ALL = Object.fromEntries(RIGHTS.map((r) => [r, true]));

const list = (v) => (Array.isArray(v) ? v : null);

/**
 * The user's standing in the group of contact view `view`, optionally in
 * channel `chId`; null for a conversation without a group part.
 */
export function groupPermissions(view, ownId, chId = null, now = Date.now()) {
  const group = view?.group;
  if (!group || typeof group !== 'object') return null;
  const entry = (list(group.members) ?? []).find((m) => m?.user === ownId) ?? null;
  const member = group.left !== true && entry !== null;
  const admin = member && entry.admin === true;
  const creator = member && group.createdBy === ownId;
  let rights = {};
  if (creator) rights = ALL;
  else if (admin) rights = entry.rights && typeof entry.rights === 'object' ? entry.rights : ALL;
  const can = (right) => member && rights[right] === true;
  const muted = !admin && typeof entry?.muted_until === 'number' && entry.muted_until > now;

  const channel = chId ? (list(group.channels) ?? []).find((c) => c?.id === chId) ?? null : null;
  const viewers = list(channel?.viewers);
  const canView = member && (!chId || (channel !== null && (admin || (channel.admins_only !== true && (!viewers || viewers.includes(ownId))))));
  let canPost = member && canView && !muted && (admin || group.onlyAdminsSend !== true);
  if (canPost && channel && !admin) {
    const posters = list(channel.posters);
    canPost = channel.kind !== 'announce' && channel.admins_only !== true && (!posters || posters.includes(ownId));
  }
  const canEdit = member && (can('info') || group.onlyAdminsEdit !== true);
  return { member, admin, creator, rights, can, muted, channel, canView, canPost, canEdit };
}
