// The texts the back end writes into call messages and the call log, with
// their English forms; `{kind}` is "sesli" or "görüntülü", and a text marked
// `rest` goes on with " · " and a part that stays as it is (a duration).
export const CALL_TEXTS = [
  { tr: 'Grup {kind} görüşme', en: 'Group {kind} call', rest: true },
  { tr: 'Çok kişili {kind} görüşme', en: 'Multi-party {kind} call', rest: true },
  { tr: 'Yanıtlanmayan {kind} grup görüşmesi', en: 'Unanswered group {kind} call' },
  { tr: 'Reddettiğin {kind} görüşme', en: 'Declined group {kind} call' },
  { tr: 'Cevapsız {kind} görüşme', en: 'Missed group {kind} call' },
  { tr: 'Giden {kind} arama', en: 'Outgoing {kind} call', rest: true },
  { tr: 'Gelen {kind} arama', en: 'Incoming {kind} call', rest: true },
  { tr: 'Gizlilik nedeniyle ulaşmayan {kind} arama', en: '{Kind} call not delivered (privacy settings)' },
  { tr: 'Reddedilen {kind} arama', en: 'Rejected {kind} call' },
  { tr: 'Yanıtlanmayan {kind} arama', en: 'Unanswered {kind} call' },
  { tr: 'Başka cihazda yanıtlanan {kind} arama', en: '{Kind} call answered on another device' },
  { tr: 'Reddettiğin {kind} arama', en: 'Declined {kind} call' },
  { tr: 'Cevapsız {kind} arama', en: 'Missed {kind} call' },
];

const KINDS = { sesli: 'voice', görüntülü: 'video' };

function english(template, kind) {
  const en = KINDS[kind];
  return template.replace('{kind}', en).replace('{Kind}', en[0].toUpperCase() + en.slice(1));
}

/** Both kinds of every call text, as dictionary entries. */
export function callTextEntries() {
  const entries = [];
  for (const kind of Object.keys(KINDS)) {
    for (const { tr, en } of CALL_TEXTS) entries.push([tr.replace('{kind}', kind), english(en, kind)]);
  }
  return entries;
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

const PATTERNS = CALL_TEXTS.map(({ tr, en, rest }) => ({
  en,
  regex: new RegExp(
    '^' + escape(tr).replace(escape('{kind}'), '(sesli|görüntülü)') + (rest ? ' · ([\\s\\S]+)' : '') + '$',
  ),
}));

/** The English form of a whole call text, or null when it is none. */
export function translateCallText(text) {
  for (const { en, regex } of PATTERNS) {
    const match = regex.exec(text);
    if (match) return english(en, match[1]) + (match[2] === undefined ? '' : ' · ' + match[2]);
  }
  return null;
}
