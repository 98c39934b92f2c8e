// The in-chat search: asks 200 ms after the last change of a non-blank text,
// and only the answer to the latest text applies (an older, slower answer is
// dropped). Hits show an excerpt around the first match.
import { api } from '../api/commands.js';
import { localeTag } from '../i18n/lang.js';
import * as clock from '../store/clock.js';
import { createStore } from '../store/store.js';

export const CHAT_SEARCH_WAIT_MS = 200;
const BEFORE = 40;
const AFTER = 80;
const HEAD = 120;

export function createChatSearch() {
  // `asked` counts the requests for the field, so that one while open focuses it again.
  const store = createStore({ open: false, text: '', hits: [], asked: 0 });
  const { get, set } = store;
  let timer = null;
  let latest = 0;
  function setOpen(open) {
    clock.cancel(timer);
    latest++;
    set({ open, text: '', hits: [], asked: get().asked + 1 });
  }
  return {
    ...store,
    setOpen,
    /** Opens the search, or, when open, sends the focus back to its field. */
    show() {
      if (get().open) set({ asked: get().asked + 1 });
      else setOpen(true);
    },
    setText(conv, text) {
      clock.cancel(timer);
      const ticket = ++latest;
      const query = text.trim();
      set({ text, ...(query ? null : { hits: [] }) });
      if (!query) return;
      timer = clock.after(CHAT_SEARCH_WAIT_MS, () =>
        api.searchMessages(conv, query).then(
          (hits) => ticket === latest && set({ hits: Array.isArray(hits) ? hits : [] }),
          () => ticket === latest && set({ hits: [] }),
        ),
      );
    },
  };
}

// The text lower-cased in the current locale, with for each unit the original position it came from.
function lowerWithPositions(text) {
  let lower = '';
  const from = [];
  let at = 0;
  for (const ch of text) {
    const piece = ch.toLocaleLowerCase(localeTag);
    for (let i = 0; i < piece.length; i++) from.push(at);
    lower += piece;
    at += ch.length;
  }
  from.push(at);
  return { lower, from };
}

/** {cut, before, match, after} of `text` around the first match of `query`. */
export function hitExcerpt(text, query) {
  const body = text ?? '';
  const q = (query ?? '').trim().toLocaleLowerCase(localeTag);
  const { lower, from } = lowerWithPositions(body);
  const found = q ? lower.indexOf(q) : -1;
  if (found < 0) return { cut: false, before: body.slice(0, HEAD), match: '', after: '' };
  const start = from[found];
  // The end is where the unit after the match begins in the original text.
  const end = Math.max(start + 1, from[found + q.length] ?? body.length);
  let head = Math.max(0, start - BEFORE);
  if (head > 0 && /[\uDC00-\uDFFF]/.test(body[head])) head -= 1;
  return { cut: head > 0, before: body.slice(head, start), match: body.slice(start, end), after: body.slice(end, end + AFTER) };
}
