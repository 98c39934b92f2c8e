// The texts of group system events: one row per kind with its three forms
// (done by the user, about the user, otherwise) and which one wins when both
// of the first two apply.
import { localeTag } from '../i18n/lang.js';
import { t, tr } from '../i18n/translate.js';
import { userLabel } from '../text/names.js';
import { durationText } from './durations.js';

const FIVE_YEARS_MS = 157680000000;

// t: [by the user, about the user, otherwise, the form that wins when both apply]
const TABLE = {
  created: [t('Grubu oluşturdun'), null, t('{by} grubu oluşturdu')],
  added: [t('Gruba ekledin: {users}'), t('{by} seni gruba ekledi'), t('{by} gruba ekledi: {users}'), 'by'],
  removed: [t('Gruptan çıkardın: {users}'), t('{by} seni gruptan çıkardı'), t('{by} gruptan çıkardı: {users}'), 'by'],
  left: [t('Gruptan ayrıldın'), null, t('{by} gruptan ayrıldı')],
  renamed: [t('Grup adını “{name}” yaptın'), null, t('{by} grup adını “{name}” yaptı')],
  about: [t('Grup açıklamasını değiştirdin'), null, t('{by} grup açıklamasını değiştirdi')],
  avatar: [t('Grup fotoğrafını değiştirdin'), null, t('{by} grup fotoğrafını değiştirdi')],
  promoted: [t('Yönetici yaptın: {users}'), t('{by} seni yönetici yaptı'), t('{by} yönetici yaptı: {users}'), 'about'],
  demoted: [t('Yöneticilikten aldın: {users}'), t('{by} seni yöneticilikten aldı'), t('{by} yöneticilikten aldı: {users}'), 'about'],
  timerOff: [t('Kaybolan mesajları kapattın'), null, t('{by} kaybolan mesajları kapattı')],
  timerOn: [t('Kaybolan mesajları açtın: {d}'), null, t('{by} kaybolan mesajları açtı: {d}')],
  settings: [t('Grup ayarını değiştirdin: {parts}'), null, null],
  rights: [t('Yetkileri değiştirdin: {users}'), t('{by} yetkilerini değiştirdi'), t('{by} yetkileri değiştirdi: {users}'), 'about'],
  muted: [t('Sessize aldın: {users} ({when})'), t('{by} seni sessize aldı ({when})'), t('{by} sessize aldı: {users}'), 'about'],
  unmuted: [t('Sesini açtın: {users}'), t('{by} sesini açtı, artık yazabilirsin'), t('{by} sesini açtı: {users}'), 'about'],
  banned: [t('Gruptan uzaklaştırdın: {users}'), null, t('{by} gruptan uzaklaştırdı: {users}')],
  unbanned: [t('Uzaklaştırmayı kaldırdın: {users}'), null, t('{by} uzaklaştırmayı kaldırdı: {users}')],
  rules: [t('Grup kurallarını güncelledin'), null, t('{by} grup kurallarını güncelledi')],
  pinned: [t('Mesajı sabitledin: “{name}”'), null, t('{by} bir mesajı sabitledi: “{name}”')],
  unpinned: [t('Sabitlemeyi kaldırdın'), null, t('{by} sabitlemeyi kaldırdı')],
  channels: [t('Kanalları düzenledin'), null, t('{by} kanalları düzenledi')],
  invite: [t('Davet bağlantısı ayarlarını değiştirdin'), null, t('{by} davet bağlantısı ayarlarını değiştirdi')],
};

function settingsParts(event) {
  const parts = [];
  for (const [key, what] of [
    ['send', t('mesaj gönderebilir')],
    ['edit', t('grup bilgilerini düzenleyebilir')],
  ]) {
    if (typeof event[key] !== 'boolean') continue;
    parts.push(event[key] ? tr('artık yalnızca yöneticiler {what}', { what: tr(what) }) : tr('artık herkes {what}', { what: tr(what) }));
  }
  return parts.join(', ');
}

function mutedUntil(until, now) {
  if (typeof until !== 'number' || until - now > FIVE_YEARS_MS) return tr('süresiz');
  const date = new Date(until).toLocaleString(localeTag, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
  return tr('{date} saatine kadar', { date });
}

function parse(body) {
  try {
    const event = JSON.parse(body);
    return event && typeof event === 'object' && !Array.isArray(event) && typeof event.t === 'string' ? event : null;
  } catch {
    return null;
  }
}

/** The line of a system message's body; '' when unreadable or of an unknown kind. `now` is for "süresiz". */
export function systemText(body, { convs, ownId, now }) {
  const event = parse(body);
  if (!event) return '';
  const by = typeof event.by === 'string' ? event.by : '';
  const users = Array.isArray(event.users) ? event.users.filter((u) => typeof u === 'string') : [];
  const label = (id) => userLabel(id, convs, ownId);
  if (event.t === 'refused') {
    const text = event.name === 'groups' ? t('{by} seni gruplara ekleyebilecekleri sınırlıyor; gruba eklenemedi') : t('{by} yalnızca izin verdiği kişilerden mesaj kabul ediyor; mesajın ulaşmadı');
    return tr(text, { by: label(by) });
  }
  const secs = typeof event.secs === 'number' && event.secs > 0 ? event.secs : 0;
  const key = event.t === 'timer' ? (secs ? 'timerOn' : 'timerOff') : event.t;
  const row = Object.hasOwn(TABLE, key) ? TABLE[key] : null;
  if (!row) return '';
  const [mine, aboutMe, other, wins] = row;
  const doneByMe = by === ownId;
  const concernsMe = aboutMe !== null && users.includes(ownId);
  let text;
  if (doneByMe && concernsMe) text = wins === 'about' ? aboutMe : mine;
  else if (doneByMe) text = mine;
  else if (concernsMe) text = aboutMe;
  else text = other;
  const values = {
    by: label(by),
    users: users.map(label).join(', '),
    name: typeof event.name === 'string' ? event.name : '',
    d: durationText(secs),
    parts: settingsParts(event),
    when: key === 'muted' ? mutedUntil(event.until, now) : '',
  };
  if (text === null) return values.by + ': ' + values.parts;
  return tr(text, values);
}
