// What the message list shows: runs of bubbles, day separators and the Saved
// Messages categories, as pure functions of the loaded views.
import { localeTag } from '../i18n/lang.js';
import { t, tr } from '../i18n/translate.js';
import { daysBetween } from '../text/list_time.js';

const RUN_GAP_MS = 300000;

// The local day of a message, remembered per view: a long history asks for
// every message's day at each change.
const days = new WeakMap();
function dayOf(m) {
  let day = days.get(m);
  if (day === undefined) {
    day = new Date(m.ts).toDateString();
    days.set(m, day);
  }
  return day;
}
const standalone = (m) => m.kind === 'call' || m.kind === 'system';
const sameAuthor = (a, b) => a.fromMe === b.fromMe && (a.sender ?? null) === (b.sender ?? null);

// The marks of message i of `msgs`.
const startsDay = (msgs, i) => i === 0 || dayOf(msgs[i - 1]) !== dayOf(msgs[i]);
function startsRun(msgs, i, newDay) {
  const m = msgs[i];
  const prev = msgs[i - 1];
  return newDay || standalone(m) || standalone(prev) || !sameAuthor(prev, m) || m.ts - prev.ts > RUN_GAP_MS;
}
function endsRun(msgs, i) {
  const m = msgs[i];
  const next = msgs[i + 1];
  return !next || standalone(m) || standalone(next) || !sameAuthor(m, next) || next.ts - m.ts > RUN_GAP_MS || dayOf(next) !== dayOf(m);
}

/** For each message {first, last, newDay}: the run marks and whether a day separator goes before it. */
export function runMarks(msgs) {
  return msgs.map((_, i) => {
    const newDay = startsDay(msgs, i);
    return { first: startsRun(msgs, i, newDay), last: endsRun(msgs, i), newDay };
  });
}

// The row of a message, kept per view while its marks stay: a long list is
// listed again at every change, and most rows do not change.
const rows = new WeakMap();
function rowOf(m, first, last) {
  const known = rows.get(m);
  if (known && known.first === first && known.last === last) return known;
  const row = { key: 'm:' + m.id, kind: 'row', m, first, last };
  rows.set(m, row);
  return row;
}

// Appends the items of msgs[from, to) to `items`; `seen` holds the day keys so far.
function addItems(items, seen, msgs, from, to) {
  for (let i = from; i < to; i++) {
    const m = msgs[i];
    const newDay = startsDay(msgs, i);
    if (newDay) {
      let key = 'd:' + dayOf(m);
      while (seen.has(key)) key += '+';
      seen.add(key);
      items.push({ key, kind: 'day', ts: m.ts });
    }
    items.push(rowOf(m, startsRun(msgs, i, newDay), endsRun(msgs, i)));
  }
}

const sameRun = (msgs, at, old) => {
  for (let i = 0; i < old.length; i++) if (msgs[at + i] !== old[i]) return false;
  return true;
};

// `prev` with messages after it: only the new end is listed (the old last row may lose its end of run).
function appended(msgs, prev) {
  const n = prev.msgs.length;
  const lastRow = prev.items.length - 1;
  const items = prev.items.slice(0, lastRow);
  const seen = new Set(prev.seen);
  items.push(rowOf(msgs[n - 1], prev.items[lastRow].first, endsRun(msgs, n - 1)));
  addItems(items, seen, msgs, n, msgs.length);
  return { msgs, items, seen, keep: { from: 0, to: 0, count: lastRow } };
}

// `prev` with an older page in front: the page and the old first message
// (which may lose its separator or its start of run) are listed, the rest
// is taken over; null when the page's days come back later in the list.
function prepended(msgs, prev) {
  const added = msgs.length - prev.msgs.length;
  const firstRow = prev.items[0].kind === 'day' ? 1 : 0;
  const items = [];
  const seen = new Set();
  addItems(items, seen, msgs, 0, added + 1);
  const later = new Set(prev.seen);
  if (firstRow) later.delete(prev.items[0].key);
  for (const key of seen) if (later.has(key)) return null;
  for (const key of later) seen.add(key);
  const to = items.length;
  const count = prev.items.length - firstRow - 1;
  for (let i = firstRow + 1; i < prev.items.length; i++) items.push(prev.items[i]);
  return { msgs, items, seen, keep: { from: firstRow + 1, to, count } };
}

/**
 * What the list shows, top to bottom: a day separator {key, kind: 'day', ts}
 * before the first message of each local day, and a row {key, kind: 'row',
 * m, first, last} per message. Keys of the two kinds never meet ("d:" and
 * "m:" with the message id); a day that comes back out of order gets a key
 * of its own. With `prev` (an earlier answer) whose messages `msgs` only
 * extends at one end (an arrival, an older page), only that end is listed
 * again. Answers {msgs, items, seen, keep}: `keep` says which items come
 * unchanged from `prev` ({from, to, count}: prev's items from `from` are
 * these items from `to`), or is null.
 */
export function listItems(msgs, prev = null) {
  const n = prev?.msgs.length ?? 0;
  if (n > 0 && msgs.length > n) {
    if (sameRun(msgs, 0, prev.msgs)) return appended(msgs, prev);
    if (sameRun(msgs, msgs.length - n, prev.msgs)) {
      const listed = prepended(msgs, prev);
      if (listed) return listed;
    }
  }
  const items = [];
  const seen = new Set();
  addItems(items, seen, msgs, 0, msgs.length);
  return { msgs, items, seen, keep: null };
}

/** The text of a day separator for `ts`, seen at `now`. */
export function dayLabel(ts, now) {
  const days = daysBetween(ts, now);
  const date = new Date(ts);
  if (days <= 0) return tr('Bugün');
  if (days === 1) return tr('Dün');
  if (days <= 6) return date.toLocaleDateString(localeTag, { weekday: 'long' });
  return date.toLocaleDateString(localeTag, { day: 'numeric', month: 'long', year: 'numeric' });
}

export const CATEGORIES = [
  ['all', t('Tümü')],
  ['notes', t('Notlar')],
  ['links', t('Bağlantılar')],
  ['media', t('Fotoğraf ve video')],
  ['files', t('Dosyalar')],
  ['voice', t('Sesli')],
];

const LINK = /https?:\/\/\S/i;
const mimeOf = (m) => m.file?.mime ?? '';
const isVoice = (m) => m.file !== null && m.file !== undefined && (m.file.voice === true || mimeOf(m).startsWith('audio/'));
const isMedia = (m) => !!m.file && !m.file.voice && /^(image|video)\//.test(mimeOf(m));

// A message may fall in several categories (a photo whose caption holds a link).
const IN_CATEGORY = {
  notes: (m) => m.kind === 'text' && !LINK.test(m.body ?? ''),
  links: (m) => LINK.test(m.body ?? ''),
  media: isMedia,
  voice: isVoice,
  files: (m) => !!m.file && !isMedia(m) && !isVoice(m),
};

/** The messages of category `cat` ("all" keeps every one); deleted, call and system messages never count. */
export function inCategory(msgs, cat) {
  const test = IN_CATEGORY[cat];
  if (!test) return msgs;
  return msgs.filter((m) => !m.deleted && !standalone(m) && test(m));
}
