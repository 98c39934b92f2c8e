// Who may do what to a group member: the rights table with its presets, the
// member list's order and tags, the member menu's entries and the rights
// editor's start and enabled rows. Pure; `perms` is `groupPermissions`.
import { localeTag } from '../i18n/lang.js';
import { t, tr } from '../i18n/translate.js';
import { RIGHTS } from '../store/group_permissions.js';

export const RIGHT_ROWS = [
  ['members', t('Üyeleri yönet'), t('Ekle, çıkar, uzaklaştır')],
  ['delete', t('Mesajları sil'), t('Başkalarının mesajlarını herkesten sil')],
  ['pin', t('Mesaj sabitle'), null],
  ['mute', t('Üyeleri sessize al'), null],
  ['info', t('Grup bilgilerini düzenle'), t('Ad, fotoğraf, açıklama, kurallar, ayarlar')],
  ['channels', t('Kanalları yönet'), t('Kanal aç, sil, izinleri değiştir')],
  ['invite', t('Davet bağlantısı'), t('Bağlantı oluştur, katılma isteklerini onayla')],
  ['promote', t('Yönetici ata'), t('Kendi yetkilerinden fazlasını veremez')],
];

export const FULL_RIGHTS = Object.fromEntries(RIGHTS.map((r) => [r, true]));
export const MODERATOR_RIGHTS = { members: false, delete: true, pin: true, mute: true, info: false, channels: false, invite: true, promote: false };

const HOUR_MS = 3_600_000;
const DAY_MS = 86_400_000;
const FOREVER_DAYS = 36_500;

/** The three mute times from `now`; the last is fixed from the page's `loadedAt`. */
export const muteTimes = (now, loadedAt) => ({ hour: now + HOUR_MS, day: now + DAY_MS, forever: loadedAt + FOREVER_DAYS * DAY_MS });

export const isMemberMuted = (m, now) => typeof m.muted_until === 'number' && m.muted_until > now;

/** The admin tag of member `m`, or null for a plain member. */
export function memberTag(m, createdBy) {
  if (!m.admin) return null;
  if (m.user === createdBy) return tr('Kurucu');
  if (m.title) return m.title;
  return m.rights ? tr('Moderatör') : tr('Yönetici');
}

/** Members in list order: the user, then admins, then by name in the locale's order. */
export function sortMembers(members, ownId, nameOf) {
  const rank = (m) => (m.user === ownId ? 0 : m.admin ? 1 : 2);
  return [...members].sort((a, b) => rank(a) - rank(b) || nameOf(a.user).localeCompare(nameOf(b.user), localeTag));
}

/**
 * The member menu of `m` (another member) for the user with `perms`, as
 * action names in order. `createdBy` is the group's creator.
 */
export function memberMenuActions(perms, m, createdBy, now) {
  const out = ['message'];
  const creatorTarget = m.user === createdBy;
  if (perms.can('promote') && !creatorTarget) {
    if (!m.admin) out.push('makeAdmin', 'makeModerator', 'customRights');
    else out.push('editRights', 'demote');
  }
  if (perms.can('mute') && (!m.admin || perms.creator)) {
    if (isMemberMuted(m, now)) out.push('unmute');
    else out.push('muteHour', 'muteDay', 'muteForever');
  }
  if (perms.can('members') && !creatorTarget && (!m.admin || perms.creator || perms.can('promote'))) out.push('remove', 'ban');
  return out;
}

/** Where the rights editor starts for member `m`: {rights, title}. */
export function rightsEditorStart(m) {
  let rights = { ...MODERATOR_RIGHTS };
  if (m.admin) rights = m.rights ? Object.fromEntries(RIGHTS.map((r) => [r, m.rights[r] === true])) : { ...FULL_RIGHTS };
  return { rights, title: m.title ?? '' };
}

/** Whether the user may switch `right` in the editor: only rights they hold. */
export const rightEditable = (perms, right) => perms.rights[right] === true;

/** The `rights` patch the editor's Save sends. */
export function rightsPatch(user, rights, title) {
  const clean = Object.fromEntries(RIGHTS.map((r) => [r, rights[r] === true]));
  const trimmed = title.trim();
  return { rights: [user, clean, trimmed ? [...trimmed].slice(0, 32).join('') : null] };
}
