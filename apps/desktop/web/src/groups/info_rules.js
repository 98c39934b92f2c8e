// What the group information shows and sends: which sections appear for
// the user's rights, the patches of the name and description fields, and
// the invite link. Pure; `perms` is `groupPermissions`.
import { inviteLink } from '../api/links.js';

export const GROUP_NAME_MAX_CHARS = 64;
export const GROUP_ABOUT_MAX_CHARS = 280;
export const RULES_MAX_CHARS = 4000;
// The back end refuses a group of more members than this.
export const GROUP_MEMBERS_MAX = 64;

const list = (v) => (Array.isArray(v) ? v : []);

/** Which parts of the group information the user sees. */
export function infoSections(group, perms) {
  return {
    // A full group takes nobody more: the add dialog could only fail.
    addMembers: (perms.can('members') || perms.can('invite')) && list(group.members).length < GROUP_MEMBERS_MAX,
    rules: !!group.rules || perms.can('info'),
    channels: list(group.channels).length > 0 || perms.can('channels'),
    readyChannels: perms.can('channels') && list(group.channels).length === 0,
    invite: perms.can('invite'),
    requests: perms.can('invite') && list(group.requests).length > 0,
    banned: perms.can('members') && list(group.banned).length > 0,
    settings: perms.can('info'),
  };
}

/** The patch of a renaming, or null when it would change nothing (blank or the same name). */
export function namePatch(text, current) {
  const name = text.trim();
  return name && name !== (current ?? '').trim() ? { name } : null;
}

/** The patch of a new description (blank removes it), or null when unchanged. */
export function aboutPatch(text, current) {
  const about = text.trim();
  return about === (current ?? '').trim() ? null : { about };
}

/** The link the group's invite makes, naming the user as the one asked. */
export const groupInviteLink = (conv, ownId) => (conv.group?.invite ? inviteLink(conv.userId, conv.group.invite.token, ownId, conv.name ?? '') : null);
