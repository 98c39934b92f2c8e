// The program's own links, the invitation text, and what the new-chat field
// makes of what the user types.
import { localeTag } from '../i18n/lang.js';
import { t, tr } from '../i18n/translate.js';

export function inviteLink(groupId, token, inviterId, groupName) {
  return `lumbrio://katil?g=${groupId}&t=${token}&a=${inviterId}&n=${encodeURIComponent(groupName)}`;
}

export function contactLink(userId) {
  return `lumbrio://kisi?id=${userId}`;
}

const grouped = (id) => (id.match(/.{1,4}/g) ?? []).join('-');

export function shareText(userId, username) {
  const id = grouped(userId);
  const who = username ? tr('kullanıcı adım @{username} (ya da ID: {id})', { username, id }) : tr("ID'm {id}", { id });
  return tr("Lumbrio'ta bana yaz! Uçtan uca şifreli, telefon numarası istemiyor. {who}. Bağlantı: {link}", {
    who: who.charAt(0).toLocaleUpperCase(localeTag) + who.slice(1),
    link: contactLink(userId),
  });
}

export function parseTarget(text) {
  const trimmed = text.trim();
  if (!trimmed) return { kind: 'empty' };
  const lower = trimmed.toLowerCase();
  if (lower.startsWith('lumbrio://katil')) return { kind: 'group', value: trimmed };
  if (lower.startsWith('lumbrio://kisi')) {
    const id = /[?&]id=([A-Za-z0-9]+)/i.exec(trimmed);
    return id ? { kind: 'contact', value: id[1].toUpperCase() } : { kind: 'bad' };
  }
  const stripped = trimmed.replace(/[ -]/g, '');
  if (!trimmed.startsWith('@') && /^[A-Za-z0-9]{12}$/.test(stripped) && /[0-9]/.test(stripped)) {
    return { kind: 'id', value: stripped.toUpperCase() };
  }
  // Names are matched on the trimmed text: a space inside is never dropped.
  const name = trimmed.startsWith('@') ? trimmed.slice(1) : trimmed;
  return /^[A-Za-z0-9_]{3,32}$/.test(name) ? { kind: 'username', value: name.toLowerCase() } : { kind: 'bad' };
}

const HINTS = {
  username: t('Kullanıcı adıyla aranacak'),
  id: t('ID ile aranacak'),
  contact: t('Kişi bağlantısı'),
  group: t('Grup davet bağlantısı — katılma isteği gönderilecek'),
  bad: t('Kullanıcı adı en az 3 karakterdir; yalnızca harf, rakam ve _ içerir. ID 12 karakterdir.'),
};

/** The hint under the new-chat field for a parsed target; empty for none. */
export function targetHint(kind) {
  return HINTS[kind] ? tr(HINTS[kind]) : '';
}
