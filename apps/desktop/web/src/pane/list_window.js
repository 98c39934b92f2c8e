// The message list as a model: its items (day separators and rows) one
// under the other, each of its measured height or, until it has been drawn,
// an estimate. From the view's place the model gives the items in and near
// it; the rest stands in as padding above and below. So the DOM holds about
// what one screen shows, whatever the length of the conversation.

const ESTIMATE_PX = { day: 40, row: 56 };
const MARGIN_SHARE = 0.2;
const MARGIN_MIN_PX = 120;
const KIND_OF_KEY = { d: 'day', m: 'row' };

/**
 * The measured heights of a list's items by key, which also keeps their
 * mean per kind: an item not yet drawn is guessed at the mean of those
 * drawn, so that a page put in front takes about the room it will take and
 * the window drawn over it is about the one it needs.
 */
export class MeasuredHeights extends Map {
  #sum = { day: 0, row: 0 };
  #count = { day: 0, row: 0 };

  set(key, px) {
    const kind = KIND_OF_KEY[key[0]];
    if (kind) {
      const was = super.get(key);
      if (was === undefined) this.#count[kind]++;
      this.#sum[kind] += px - (was ?? 0);
    }
    return super.set(key, px);
  }

  estimate(kind) {
    return this.#count[kind] ? this.#sum[kind] / this.#count[kind] : ESTIMATE_PX[kind];
  }
}

/** The height `item` is given: measured, else the estimate (a plain map: the fixed one). */
const heightOf = (heights, item) => heights.get(item.key) ?? heights.estimate?.(item.kind) ?? ESTIMATE_PX[item.kind];

/** How far beyond the view's edges items are drawn. */
export const marginFor = (viewPx) => Math.max(MARGIN_MIN_PX, viewPx * MARGIN_SHARE);

/**
 * Where each item begins (n + 1 values, the last the total height), from
 * `heights` (key → px) or the estimates. With `prev`, the offsets of an
 * earlier list, and `keep` ({from, to, count}: its items from `from` are
 * these from `to`), that run is shifted over instead of added up again.
 */
export function itemOffsets(items, heights, prev = null, keep = null) {
  const height = (item) => heightOf(heights, item);
  const run = prev && keep ? { ...keep, count: Math.min(keep.count, prev.length - 1 - keep.from, items.length - keep.to) } : null;
  // A plain array of numbers: copied and grown far faster than a typed one.
  let offsets = [0];
  let i = 0;
  if (run && run.to === 0 && run.from === 0 && run.count > 0) {
    offsets = prev.slice(0, run.count + 1);
    i = run.count;
  }
  while (i < items.length) {
    if (run && run.to > 0 && i === run.to && run.count > 0) {
      const shift = offsets[i] - prev[run.from];
      for (let j = 1; j <= run.count; j++) offsets.push(prev[run.from + j] + shift);
      i += run.count;
      continue;
    }
    offsets.push(offsets[i] + height(items[i]));
    i++;
  }
  return offsets;
}

/**
 * `offsets` brought up to date in place once the items [from, to) were
 * measured: those are added up again and every later offset moves by what
 * they grew, so a long list is not added up again for a few rows.
 */
export function remeasured(offsets, items, heights, from, to) {
  const end = offsets[to];
  for (let i = from; i < to; i++) offsets[i + 1] = offsets[i] + heightOf(heights, items[i]);
  const grown = offsets[to] - end;
  if (grown) for (let i = to + 1; i < offsets.length; i++) offsets[i] += grown;
  return offsets;
}

/** The index of the item that holds height `y` (clamped to the list). */
export function itemAt(offsets, y) {
  const n = offsets.length - 1;
  if (n <= 0) return 0;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The items [from, to) to draw for a view `viewPx` high whose top is at `top` in the list. */
export function windowAt(offsets, top, viewPx) {
  const n = offsets.length - 1;
  if (n <= 0) return { from: 0, to: 0 };
  const margin = marginFor(viewPx);
  const from = itemAt(offsets, top - margin);
  const to = Math.min(n, itemAt(offsets, top + viewPx + margin) + 1);
  return { from, to };
}

/**
 * Whether the drawn items [from, to) still fit a view `viewPx` high at `top`:
 * they hold the view and half the margin around it, and no item lies wholly
 * past one and a half margins beyond it. Only a window that does not fit is
 * drawn anew, so a scroll within the margin or a row measured a little off
 * redraws nothing, and rows taller than guessed do not stay drawn.
 */
export function windowFits(offsets, from, to, top, viewPx) {
  const n = offsets.length - 1;
  const margin = marginFor(viewPx);
  const holds = (from === 0 || offsets[from] <= top - margin / 2) && (to >= n || offsets[to] >= top + viewPx + margin / 2);
  const beyond = (from < to && offsets[from + 1] < top - 1.5 * margin) || (to > from && offsets[to - 1] > top + viewPx + 1.5 * margin);
  return holds && !beyond;
}

/**
 * The anchor of a view whose top is at `top`: the key of the row there and
 * how far above the top it begins (below it when negative). Never a day
 * separator: an older page of the same day puts its messages under it, and
 * the view must stay with the rows it showed.
 */
export function anchorAt(items, offsets, top) {
  if (!items.length) return null;
  let at = itemAt(offsets, top);
  while (items[at].kind === 'day' && at + 1 < items.length) at++;
  return { key: items[at].key, above: top - offsets[at] };
}
