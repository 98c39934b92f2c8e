// Search folding, the same on both sides of the bridge: "I", "İ" and "ı" are
// all "i", the rest is lower-cased the Turkish way, decomposed, and the
// combining dot above dropped. Every search is a substring test on folded texts.
const DOTLESS = new Set(['I', 'İ', 'ı']);
const COMBINING_DOT_ABOVE = /\u0307/g;

function foldChar(ch) {
  if (DOTLESS.has(ch)) return 'i';
  return ch.toLocaleLowerCase('tr-TR').normalize('NFD').replace(COMBINING_DOT_ABOVE, '');
}

export function fold(text) {
  let out = '';
  for (const ch of text ?? '') out += foldChar(ch);
  return out;
}

/**
 * The folded text with, for each of its code units, where the original
 * character that produced it starts and ends: folding may grow ("ö" gives two
 * units) or shrink ("i̇" loses its dot) the text.
 */
export function foldWithPositions(text) {
  let folded = '';
  const starts = [];
  const ends = [];
  let at = 0;
  for (const ch of text ?? '') {
    const piece = foldChar(ch);
    for (let i = 0; i < piece.length; i++) {
      starts.push(at);
      ends.push(at + ch.length);
    }
    folded += piece;
    at += ch.length;
  }
  return { folded, starts, ends };
}

/** Where the folded `query` first occurs in `text`, in `text`'s own positions, or null. */
export function findFolded(text, query) {
  const q = fold(query);
  if (!q) return null;
  const { folded, starts, ends } = foldWithPositions(text);
  const at = folded.indexOf(q);
  if (at < 0) return null;
  return { start: starts[at], end: ends[at + q.length - 1] };
}

const BEFORE = 24;
const LENGTH = 110;

/**
 * The part of `text` shown for a search hit: from 24 characters before the
 * first match over 110 characters, split around the match so that it can be
 * marked. `cut` tells whether the start was left out.
 */
export function excerpt(text, query) {
  const body = text ?? '';
  const match = findFolded(body, query);
  if (!match) return { cut: false, before: body.slice(0, LENGTH), match: '', after: '' };
  let from = Math.max(0, match.start - BEFORE);
  // Never start inside a surrogate pair.
  if (from > 0 && /[\uDC00-\uDFFF]/.test(body[from])) from -= 1;
  const stop = Math.min(body.length, Math.max(from + LENGTH, match.end));
  return {
    cut: from > 0,
    before: body.slice(from, match.start),
    match: body.slice(match.start, match.end),
    after: body.slice(match.end, stop),
  };
}
