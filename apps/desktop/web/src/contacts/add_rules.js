// The rules of "Kişi ekle": what the search field's text is looked up as,
// how an answer becomes the result card, how a failed lookup is told, and
// what an invite link says about itself before it is used.
import { tr } from '../i18n/translate.js';
import { groupedId, userLabel } from '../text/names.js';

export const NICKNAME_MAX_CHARS = 64;
const INVITE_NAME_MAX_CHARS = 64;

/** The `lookup` query of a parsed target: "@" and the user name, else the id. */
export function lookupQuery(target) {
  if (target.kind === 'username') return '@' + target.value;
  if (target.kind === 'id' || target.kind === 'contact') return target.value;
  return null;
}

const NOT_FOUND = /bulunamad|not found|yok/i;

/** The text shown for a failed lookup of `target`; `raw` is the back end's text. */
export function lookupErrorText(raw, target, translated) {
  if (!NOT_FOUND.test(raw)) return translated;
  if (target.kind === 'username') {
    return tr("@{value} adında bir kullanıcı yok. Harf hatası olmadığından emin ol ya da arkadaşından ID'sini iste.", { value: target.value });
  }
  return tr('Bu ID ile kayıtlı bir hesap yok. 12 karakterin tamamını doğru yazdığından emin ol.');
}

/**
 * The result card of a lookup answer {userId, username}: whether it is the
 * user's own account, its title and id line, whether a conversation exists
 * and holds a message, and the stored nickname.
 */
export function resultCard(found, ownId, convs) {
  const own = found.userId === ownId;
  const conv = own ? null : convs.get(found.userId) ?? null;
  let title;
  if (own) title = tr('Bu senin hesabın');
  else if (conv?.profileName || conv?.name) title = conv.profileName || conv.name;
  else if (found.username) title = '@' + found.username;
  else title = groupedId(found.userId);
  const line = [found.username ? '@' + found.username : null, groupedId(found.userId)].filter(Boolean).join(' · ');
  return { own, title, line, exists: conv !== null, listed: (conv?.lastTs ?? 0) > 0, nickname: conv?.nickname ?? '' };
}

/** The nickname to store, or null when the typed one changes nothing. */
export function nicknameToSave(typed, stored) {
  const trimmed = [...typed.trim()].slice(0, NICKNAME_MAX_CHARS).join('');
  return trimmed === (stored ?? '') ? null : trimmed;
}

// Percent-decoding as the back end does it: "+" is a blank, a bad escape stays.
function decodeName(value) {
  const bytes = [];
  for (let i = 0; i < value.length; i++) {
    const c = value[i];
    const hex = value.slice(i + 1, i + 3);
    if (c === '%' && /^[0-9a-fA-F]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else if (c === '+') bytes.push(0x20);
    else bytes.push(...new TextEncoder().encode(c));
  }
  return [...new TextDecoder().decode(new Uint8Array(bytes))].slice(0, INVITE_NAME_MAX_CHARS).join('');
}

/**
 * What an invite link claims: the group name its maker wrote and the user
 * the join request goes to. Both come from whoever made the link, so the
 * screen shows the receiver beside the name.
 */
export function readInviteLink(text) {
  const at = text.indexOf('?');
  if (at < 0) return null;
  const fields = {};
  for (const part of text.slice(at + 1).split('&')) {
    const eq = part.indexOf('=');
    const key = eq < 0 ? part : part.slice(0, eq);
    if (key.length === 1) fields[key] = eq < 0 ? '' : part.slice(eq + 1);
  }
  if (!fields.a) return null;
  return { name: fields.n ? decodeName(fields.n) : '', inviter: fields.a };
}

/** "İstek {a} kişisine gider" for the link's inviter, named as the user knows them. */
export function inviteReceiverText(inviter, convs, ownId) {
  return tr('İstek {a} kişisine gider', { a: userLabel(inviter, convs, ownId) });
}
