// The one finder of web addresses in message texts: "http://" or "https://"
// and what follows up to white space, "<", ">" or a double quote, without
// trailing punctuation (so a closing ")" or a full stop stays outside).
const STOP = /[\s<>"]/;
const TRAILING = new Set(['.', ',', ':', ';', "'", '"', ')', ']', '!', '?']);

function schemeLength(text, at) {
  if (text.startsWith('https://', at)) return 8;
  if (text.startsWith('http://', at)) return 7;
  return 0;
}

/** The end (exclusive) of the address starting at `at`, or -1 when none starts there; `limit` bounds the scan. */
export function linkEndAt(text, at, limit = text.length) {
  const scheme = schemeLength(text, at);
  if (!scheme) return -1;
  let end = at + scheme;
  while (end < limit && !STOP.test(text[end])) end++;
  while (end > at + scheme && TRAILING.has(text[end - 1])) end--;
  return end > at + scheme ? end : -1;
}

/** The addresses of `text` in order, as {start, end, url}. */
export function* eachLink(text) {
  const body = text ?? '';
  let from = 0;
  for (;;) {
    const at = body.indexOf('http', from);
    if (at < 0) return;
    const end = linkEndAt(body, at);
    if (end < 0) {
      from = at + 1;
    } else {
      yield { start: at, end, url: body.slice(at, end) };
      from = end;
    }
  }
}

/** The first address in `text`, or null. */
export function firstLink(text) {
  return eachLink(text).next().value?.url ?? null;
}
