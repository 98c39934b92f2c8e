// Which rows of a long list to draw: those in view and a margin around them,
// for rows of one height. Until the list has a size, the first rows.
const MARGIN_ROWS = 8;
const UNSIZED_ROWS = 60;

export function rowWindow({ count, rowHeight, scrollTop, viewHeight }) {
  if (!(rowHeight > 0) || !(viewHeight > 0)) return { from: 0, to: Math.min(count, UNSIZED_ROWS) };
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const from = Math.max(0, first - MARGIN_ROWS);
  const to = Math.min(count, first + Math.ceil(viewHeight / rowHeight) + MARGIN_ROWS);
  return { from, to };
}
