// The one finder of web addresses in message texts: "http://" or "https://"
// in any letter case and what follows up to white space, "<", ">", a double
// quote or a bidirectional control, without trailing punctuation (so a
// closing ")" or a full stop stays outside). An embedding, override or
// isolate control ends the address: inside it, it would turn round the
// address the user reads, so the shown link could differ from the opened one.
const STOP = /[\s<>"\u202a-\u202e\u2066-\u2069]/;
const TRAILING = new Set(['.', ',', ':', ';', "'", '"', ')', ']', '!', '?']);
const SCHEME = /https?:\/\//gi;

function schemeLength(text, at) {
  const head = text.slice(at, at + 8).toLowerCase();
  if (head === 'https://') return 8;
  if (head.startsWith('http://')) return 7;
  return 0;
}

/** The end (exclusive) of the address starting at `at`, or -1 when none starts there; `limit` bounds the scan. */
export function linkEndAt(text, at, limit = text.length) {
  const scheme = schemeLength(text, at);
  if (!scheme || at + scheme > limit) return -1;
  let end = at + scheme;
  while (end < limit && !STOP.test(text[end])) end++;
  while (end > at + scheme && TRAILING.has(text[end - 1])) end--;
  return end > at + scheme ? end : -1;
}

/** The addresses of `text` in order, as {start, end, url}. */
export function* eachLink(text) {
  const body = text ?? '';
  const scheme = new RegExp(SCHEME.source, SCHEME.flags);
  for (let found = scheme.exec(body); found; found = scheme.exec(body)) {
    const end = linkEndAt(body, found.index);
    if (end < 0) continue;
    yield { start: found.index, end, url: body.slice(found.index, end) };
    scheme.lastIndex = end;
  }
}

/** The first address in `text`, or null. */
export function firstLink(text) {
  return eachLink(text).next().value?.url ?? null;
}
