// The rich-text rules of message texts as one left-to-right scan. Every mark
// looks up its closing partner in tables of "next occurrence" built once per
// text, so a crafted body costs linear time, never backtracking. The scan
// decides where a web address stands (an emphasis mark around it is no part
// of it), so the links it finds are the ones every screen uses.
import { linkEndAt } from './web_address.js';

const MAX_DEPTH = 3;
const STYLE = { '*': 'b', _: 'i', '~': 's' };
// Allowed before an opening and after a closing style mark.
const EDGE = new Set([...' \t\n\r.,:;!?\'"()[]{}-–—/']);
const SPACE = /\s/;
const MENTION = /@[\p{L}\p{N}_.]+/gu;
const FAST = /[*_~`@]|https?:\/\//i;

// For each position the index of the next `ch` at or after it (length when none).
function nextTable(text, ch) {
  const n = text.length;
  const table = new Int32Array(n + 1);
  let next = n;
  table[n] = n;
  for (let i = n - 1; i >= 0; i--) {
    if (text[i] === ch) next = i;
    table[i] = next;
  }
  return table;
}

function nextFence(text) {
  const n = text.length;
  const table = new Int32Array(n + 1);
  let next = n;
  table[n] = n;
  for (let i = n - 1; i >= 0; i--) {
    if (text.startsWith('```', i)) next = i;
    table[i] = next;
  }
  return table;
}

function plainNodes(text, mentions, out) {
  if (!text) return;
  if (!mentions) {
    out.push({ type: 'text', text });
    return;
  }
  let last = 0;
  for (const m of text.matchAll(MENTION)) {
    if (m.index > last) out.push({ type: 'text', text: text.slice(last, m.index) });
    out.push({ type: 'mention', text: m[0] });
    last = m.index + m[0].length;
  }
  if (last < text.length) out.push({ type: 'text', text: text.slice(last) });
}

function scanner(text, mentions) {
  const tables = { '`': nextTable(text, '`'), '\n': nextTable(text, '\n'), '*': nextTable(text, '*'), _: nextTable(text, '_'), '~': nextTable(text, '~') };
  const fence = nextFence(text);
  const edge = (i, from, to) => i < from || i >= to || EDGE.has(text[i]);

  // Nodes of text[from, to) at `depth`.
  function scan(from, to, depth) {
    const out = [];
    let plainStart = from;
    let p = from;
    const flush = (end) => plainNodes(text.slice(plainStart, end), mentions, out);
    while (p < to) {
      const ch = text[p];
      let node = null;
      let next = p;
      if (ch === '`') {
        const close = text.startsWith('```', p) && p + 3 <= to ? fence[p + 3] : to;
        if (close + 3 <= to) {
          let inner = text.slice(p + 3, close);
          if (inner.startsWith('\r\n')) inner = inner.slice(2);
          else if (inner.startsWith('\n')) inner = inner.slice(1);
          node = { type: 'pre', text: inner };
          next = close + 3;
        } else {
          const end = tables['`'][p + 1];
          if (end < to && end > p + 1 && tables['\n'][p + 1] > end) {
            node = { type: 'code', text: text.slice(p + 1, end) };
            next = end + 1;
          }
        }
      } else if (ch === 'h' || ch === 'H') {
        const end = linkEndAt(text, p, to);
        if (end > 0) {
          node = { type: 'link', url: text.slice(p, end) };
          next = end;
        }
      } else if (STYLE[ch] && depth < MAX_DEPTH) {
        const end = tables[ch][p + 1];
        if (
          end < to &&
          end > p + 1 &&
          tables['\n'][p + 1] > end &&
          edge(p - 1, from, to) &&
          edge(end + 1, from, to) &&
          !SPACE.test(text[p + 1]) &&
          !SPACE.test(text[end - 1])
        ) {
          node = { type: STYLE[ch], children: scan(p + 1, end, depth + 1) };
          next = end + 1;
        }
      }
      if (node) {
        flush(p);
        out.push(node);
        p = next;
        plainStart = next;
      } else {
        p++;
      }
    }
    flush(to);
    return out;
  }
  return scan;
}

/** Whether `text` holds no mark of the rules, so it is shown as it is. */
export const isPlain = (text) => !FAST.test(text ?? '');

/**
 * `text` as a tree of nodes: {type: 'text'|'mention'|'code'|'pre', text},
 * {type: 'link', url} or {type: 'b'|'i'|'s', children}. Mentions are found
 * only when `mentions` is set.
 */
export function richNodes(text, mentions = false) {
  const body = text ?? '';
  if (isPlain(body)) return body ? [{ type: 'text', text: body }] : [];
  return scanner(body, mentions)(0, body.length, 0);
}
