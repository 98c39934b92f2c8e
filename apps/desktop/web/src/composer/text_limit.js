// The field holds at most 16000 characters counted in code points: the
// textarea's own maxLength counts UTF-16 units and would stop emoji texts at
// half that.
export const COMPOSER_MAX_CHARS = 16000;

const isHigh = (unit) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit) => unit >= 0xdc00 && unit <= 0xdfff;

export function codePoints(text) {
  let count = 0;
  for (let i = 0; i < text.length; i++) if (!(isLow(text.charCodeAt(i)) && i > 0 && isHigh(text.charCodeAt(i - 1)))) count++;
  return count;
}

/** The first `count` code points of `text`. */
function firstCodePoints(text, count) {
  let taken = 0;
  let end = 0;
  for (const ch of text) {
    if (taken === count) break;
    end += ch.length;
    taken++;
  }
  return text.slice(0, end);
}

/**
 * What the field keeps after an edit from `before` to `after`: the edit
 * itself when the result fits, else the inserted part cut to the room left.
 * Returns {text, caret}; caret is null when `after` is kept as it is.
 */
export function fitEdit(before, after, max = COMPOSER_MAX_CHARS) {
  if (codePoints(after) <= max) return { text: after, caret: null };
  let prefix = 0;
  const shortest = Math.min(before.length, after.length);
  while (prefix < shortest && before[prefix] === after[prefix]) prefix++;
  if (prefix > 0 && isHigh(after.charCodeAt(prefix - 1))) prefix--;
  let suffix = 0;
  while (suffix < shortest - prefix && before[before.length - 1 - suffix] === after[after.length - 1 - suffix]) suffix++;
  if (suffix > 0 && isLow(after.charCodeAt(after.length - suffix))) suffix--;
  const head = after.slice(0, prefix);
  const tail = after.slice(after.length - suffix);
  const room = Math.max(0, max - codePoints(head) - codePoints(tail));
  const inserted = firstCodePoints(after.slice(prefix, after.length - suffix), room);
  return { text: head + inserted + tail, caret: head.length + inserted.length };
}
