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

// The link is read by the back end's rules (the fixture invite_link_cases.json
// checks both sides): the screen names exactly the group and inviter that
// joining will ask.

// Unicode White_Space, the back end's trim: U+0085 is in it, U+FEFF is not.
const WHITE_SPACE = '[\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000]';
const AROUND = new RegExp(`^${WHITE_SPACE}+|${WHITE_SPACE}+$`, 'gu');
const GROUP_ID = /^g_[0-9a-fA-F]{32}$/;
const INVITE_TOKEN_BYTES = 32;
const INVITER_MAX_BYTES = 40;
const byteLength = (text) => new TextEncoder().encode(text).length;

// Percent-decoding as the back end does it: "+" is a blank, a bad escape
// stays, a byte-order mark is a character like any other.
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
  const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(new Uint8Array(bytes));
  return [...text].slice(0, INVITE_NAME_MAX_CHARS).join('');
}

/**
 * What an invite link claims: the group, the name its maker wrote and the
 * user the join request goes to; null for a link joining would refuse. All
 * come from whoever made the link, so the screen shows the receiver beside
 * the name.
 */
export function readInviteLink(text) {
  const link = text.replace(AROUND, '');
  const at = link.indexOf('?');
  if (at < 0) return null;
  const fields = {};
  for (const part of link.slice(at + 1).split('&')) {
    const eq = part.indexOf('=');
    const key = eq < 0 ? part : part.slice(0, eq);
    if (['g', 't', 'a', 'n'].includes(key)) fields[key] = eq < 0 ? '' : part.slice(eq + 1);
  }
  const { g, t: token, a } = fields;
  if (g === undefined || token === undefined || a === undefined) return null;
  if (!GROUP_ID.test(g) || byteLength(token) !== INVITE_TOKEN_BYTES) return null;
  if (!a || byteLength(a) > INVITER_MAX_BYTES) return null;
  return { group: g, name: fields.n === undefined ? '' : decodeName(fields.n), inviter: a };
}

/** "İstek {a} kişisine gider" for the link's inviter, named as the user knows them. */
export function inviteReceiverText(inviter, convs, ownId) {
  return tr('İstek {a} kişisine gider', { a: userLabel(inviter, convs, ownId) });
}
