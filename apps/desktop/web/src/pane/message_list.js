// What the message list shows: runs of bubbles, day separators and the Saved
// Messages categories, as pure functions of the loaded views.
import { localeTag } from '../i18n/lang.js';
import { t, tr } from '../i18n/translate.js';
import { daysBetween } from '../text/list_time.js';

const RUN_GAP_MS = 300000;

const dayOf = (ts) => new Date(ts).toDateString();
const standalone = (m) => m.kind === 'call' || m.kind === 'system';
const sameAuthor = (a, b) => a.fromMe === b.fromMe && (a.sender ?? null) === (b.sender ?? null);

/** For each message {first, last, newDay}: the run marks and whether a day separator goes before it. */
export function runMarks(msgs) {
  const days = msgs.map((m) => dayOf(m.ts));
  return msgs.map((m, i) => {
    const prev = msgs[i - 1];
    const next = msgs[i + 1];
    const newDay = !prev || days[i - 1] !== days[i];
    const first = newDay || standalone(m) || standalone(prev) || !sameAuthor(prev, m) || m.ts - prev.ts > RUN_GAP_MS;
    const last = !next || standalone(m) || standalone(next) || !sameAuthor(m, next) || next.ts - m.ts > RUN_GAP_MS || days[i + 1] !== days[i];
    return { first, last, newDay };
  });
}

/**
 * The messages grouped by local day, and within a day by ten minutes of local
 * time: [{key, ts, blocks: [{key, rows: [{m, first, last}]}]}]. Keys name the
 * day and the stretch of time themselves, so they hold while pages join
 * either end.
 */
export function daySections(msgs) {
  const marks = runMarks(msgs);
  const sections = [];
  const seen = new Set();
  // Out-of-order times (or an hour repeated at a clock change) could bring a key back.
  const unique = (key) => {
    let k = key;
    while (seen.has(k)) k += '+';
    seen.add(k);
    return k;
  };
  let stretch = null;
  msgs.forEach((m, i) => {
    if (marks[i].newDay) {
      sections.push({ key: unique(dayOf(m.ts)), ts: m.ts, blocks: [] });
      stretch = null;
    }
    const section = sections[sections.length - 1];
    const at = new Date(m.ts);
    const t = `${at.getHours()}:${Math.floor(at.getMinutes() / 10)}`;
    if (t !== stretch) {
      section.blocks.push({ key: unique(`${section.key} ${t}`), rows: [] });
      stretch = t;
    }
    section.blocks[section.blocks.length - 1].rows.push({ m, first: marks[i].first, last: marks[i].last });
  });
  return sections;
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

const LINK = /https?:\/\/\S/;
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
