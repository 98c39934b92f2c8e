// What a web address is once one starts: "http://" or "https://" in any
// letter case and what follows up to white space (U+0085 and U+FEFF too),
// "<", ">", a double quote or a bidirectional control, without trailing punctuation (so a closing ")"
// or a full stop stays outside). An embedding, override or isolate control
// ends the address: inside it, it would turn round the address the user
// reads, so the shown link could differ from the opened one. Where addresses
// stand in a text is the rich-text scan's to say (web_links.js); the back
// end's preview request holds a link to the same rule (plans/web_link.h).
const STOP = /[\s\u0085<>"\u202a-\u202e\u2066-\u2069]/;
const TRAILING = new Set(['.', ',', ':', ';', "'", '"', ')', ']', '!', '?']);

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
