// The lists of the shared-media panel from a conversation's messages, newest
// first: media (pictures and videos), other files, and each message's
// distinct web addresses.
import { eachLink } from '../text/web_links.js';
import { currentLang } from '../i18n/lang.js';
import { isPictureType, isVideoType } from './file_rules.js';

export const SHARED_FETCH = 5000;
const LINK_MAX = 70;
const LINK_CUT = 67;

const plainFile = (m) => !!m.file && !m.once && !m.file.sticker && !m.file.voice;
const isMediaType = (mime) => isPictureType(mime) || isVideoType(mime);

/** {media, files, links} of `messages` (any order); links are {m, url}. */
export function sharedLists(messages) {
  const newest = messages.filter((m) => !m.deleted).sort((a, b) => b.ts - a.ts);
  const media = [];
  const files = [];
  const links = [];
  for (const m of newest) {
    if (plainFile(m)) (isMediaType(m.file.mime) ? media : files).push(m);
    if (m.kind !== 'text' && m.kind !== 'file') continue;
    const seen = new Set();
    for (const url of eachLink(m.body ?? '')) {
      if (seen.has(url)) continue;
      seen.add(url);
      links.push({ m, url });
    }
  }
  return { media, files, links };
}

export const isEmpty = (lists) => !lists.media.length && !lists.files.length && !lists.links.length;

/** The host without "www.", or the address itself when it has none. */
export function hostOf(url) {
  try {
    return new URL(url).hostname.replace(/^www\./, '');
  } catch {
    return url;
  }
}

/** Cut to 67 characters and "…" when longer than 70. */
export const shownAddress = (url) => (url.length > LINK_MAX ? url.slice(0, LINK_CUT) + '…' : url);

const dateFormats = new Map();

/** Day, short month and year in the current language (one formatter per language: making one is slow). */
export function shortDate(ts, lang = currentLang) {
  if (!dateFormats.has(lang)) dateFormats.set(lang, new Intl.DateTimeFormat(lang, { day: 'numeric', month: 'short', year: 'numeric' }));
  return dateFormats.get(lang).format(ts);
}
